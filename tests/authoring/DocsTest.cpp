// docs/authoring.md stays true: its operator reference matches the type
// table, and every complete scene it shows compiles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "TestKit.h"
#include "authoring/AuthoringError.h"
#include "authoring/OperatorReference.h"
#include "authoring/SceneCompiler.h"
#include "authoring/Vocabulary.h"
#include "core/FormatError.h"
#include "loader/SceneLoader.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

std::string readDoc() {
    return test::readText(test::repositoryRoot() / "docs/authoring.md");
}

} // namespace

TEST(Docs, OperatorReferenceMatchesTheTypeTable) {
    std::string doc = readDoc();
    ASSERT_FALSE(doc.empty());
    auto current = withReference(doc, operatorReferenceMarkdown());
    ASSERT_TRUE(current) << "the reference markers are missing from docs/authoring.md";
    EXPECT_TRUE(*current == doc)
        << "docs/authoring.md is stale: run 'lantern compile --update-reference docs/authoring.md'";
}

TEST(Docs, EveryCompleteSceneCompiles) {
    std::string doc = readDoc();
    CompileOptions options;
    options.assetFolder = test::repositoryRoot() / "tests/authoring/data";
    int scenes = 0;
    // Complete scenes are tagged yaml (they draw a picture) or yaml values
    // (they compute values); fragments carry another tag.
    auto next = [&](size_t from, size_t& tagLength) {
        const size_t picture = doc.find("```yaml\n", from), values = doc.find("```yaml values\n", from);
        tagLength = picture < values ? 8 : 15;
        return std::min(picture, values);
    };
    size_t tagLength = 0;
    for (size_t at = next(0, tagLength); at != std::string::npos; at = next(at, tagLength)) {
        at += tagLength;
        size_t end = doc.find("```", at);
        ASSERT_NE(end, std::string::npos);
        size_t line =
            static_cast<size_t>(std::count(doc.begin(), doc.begin() + static_cast<long>(at), '\n')) + 1;
        options.sourceName = "docs/authoring.md, scene at line " + std::to_string(line);
        try {
            const CompiledScene compiled = compileScene(doc.substr(at, end - at), options);
            // A scene of values loads as the player loads it, every root
            // brought up to date (those that draw are drawn by a GL test).
            if (tagLength == 15) loadDemo(compiled.dataBin(), {});
        } catch (const AuthoringError& e) {
            ADD_FAILURE() << e.what();
        } catch (const FormatError& e) {
            ADD_FAILURE() << options.sourceName << ": " << e.what();
        }
        ++scenes;
    }
    EXPECT_GE(scenes, 10); // the first scene and one per family
}

TEST(Vocabulary, NoParameterTakesAKeyTheFormatReserves) {
    for (const OperatorType& type : operatorTypes()) {
        std::set<std::string> keys(std::begin(vocabulary::kOperatorKeys),
                                   std::end(vocabulary::kOperatorKeys));
        for (const auto& e : type.extraFields)
            EXPECT_TRUE(keys.insert(e).second) << type.name << "." << e;
        for (const auto& p : type.params)
            EXPECT_TRUE(keys.insert(p.name).second) << type.name << "." << p.name;
    }
}
