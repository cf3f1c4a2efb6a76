// The bundled showcase compiles, loads, and uses every operator type of the
// type table: as an operator of either section or, for the value and curve
// types, as a parameter of one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "app/SceneInput.h"
#include "core/Operator.h"
#include "scenefile/SceneLoader.h"
#include "scenefile/TypeTable.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

fs::path showcaseScene() {
    const char* dir = std::getenv("LANTERN_TEST_DATA");
    return (dir ? fs::path(dir) : fs::path("../data")) / ".." / ".." / "examples" / "showcase" /
           "showcase.yaml";
}

// Every type id reachable from the demo's operators: the operators, their
// parameters and what feeds the parameters (curves, references).
std::set<int32_t> typeIdsIn(const Demo& demo) {
    std::set<int32_t> ids;
    std::set<const Operator*> seen;
    std::function<void(const Operator*)> visit = [&](const Operator* op) {
        if (!op || !seen.insert(op).second) return;
        ids.insert(op->typeId());
        for (int i = 0; i < op->parameterCount(); ++i)
            visit(op->parameter(i));
        for (int32_t i = 0; i < op->inputs.size(); ++i)
            visit(op->inputs[i]);
    };
    for (const auto& op : demo.owned)
        visit(op.get());
    return ids;
}

TEST(Showcase, UsesEveryTypeOfTheTable) {
    SceneInput input = readSceneInput(showcaseScene().string());
    LoadOptions options;
    options.precompute = false; // no GL here: reading the file is enough
    std::unique_ptr<Demo> demo = loadDemo(input.compressed, options);
    ASSERT_NE(demo->loadingRoot, nullptr) << "the showcase has a loading screen";

    const std::set<int32_t> used = typeIdsIn(*demo);
    std::string missing;
    for (const OperatorType& type : operatorTypes())
        if (!used.count(type.id)) missing += " " + std::to_string(type.id) + " " + type.name;
    EXPECT_EQ(operatorTypes().size(), 114u);
    EXPECT_TRUE(missing.empty()) << "types the showcase does not use:" << missing;
}

} // namespace
