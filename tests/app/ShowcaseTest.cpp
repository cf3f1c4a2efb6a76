// The bundled showcase compiles, loads, and uses every operator type of the
// type table: as an operator of either section or, for the value and curve
// types, as a parameter of one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "TestKit.h"
#include "app/SceneInput.h"
#include "core/Operator.h"
#include "loader/SceneLoader.h"
#include "scenefile/TypeTable.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

fs::path showcaseScene() {
    return test::repositoryRoot() / "examples" / "showcase" / "showcase.yaml";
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
    EXPECT_TRUE(missing.empty()) << "types the showcase does not use:" << missing;
}

// README and the showcase's page give the number of types the showcase
// uses; it is the table's.
TEST(Showcase, DocsGiveTheTablesNumberOfTypes) {
    const std::string count = std::to_string(operatorTypes().size());
    for (const auto& [page, phrase] :
         {std::pair{"README.md", "uses every one of lantern's " + count + " operator types"},
          std::pair{"docs/showcase.md", "uses every one of the " + count + " operator types"}}) {
        std::istringstream in(test::readText(test::repositoryRoot() / page));
        // Line breaks count as spaces.
        std::string text, word;
        while (in >> word)
            text += (text.empty() ? "" : " ") + word;
        ASSERT_FALSE(text.empty()) << page;
        EXPECT_NE(text.find(phrase), std::string::npos) << page << " does not say: " << phrase;
    }
}

} // namespace
