// info and eval read scene text as well as a data.bin, and eval finds
// operators by name.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CommandRunFixture.h"
#include "TestKit.h"
#include "app/CommandLine.h"
#include "authoring/SceneCompiler.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    return test::runLantern(std::move(args), out, err);
}

// Each test gets its own good and broken scene, written before it runs and deleted with the folder
// afterwards.
class SceneText : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = test::sharedScratchFolder("scenetext");
        // The curve rises from 0 to 2 over four time units, so glow is half the time. The stream
        // is a temporary, closed at the end of the statement, so the text is on disk before a
        // command reads it.
        std::ofstream(folder_ / "scene.yaml") << R"(operators:
  - type: FloatOperator
    name: glow
    value:
      keys:
        - [0, 0]
        - [4, 2]
  - type: Clamp
    name: limited
    upper: {ref: glow}
    children: [GlobalTime]
)";
        // The reported position depends on this exact text: the name missing starts at column 32
        // of the second line.
        std::ofstream(folder_ / "broken.yml") << "operators:\n  - {type: Clamp, upper: {ref: missing}}\n";
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string path(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

} // namespace

TEST_F(SceneText, EvalFindsOperatorsByTheirNames) {
    std::string out;
    EXPECT_EQ(run({"eval", path("scene.yaml"), "--name", "glow", "--at", "2"}, &out), 0);
    EXPECT_EQ(out, "1\n");
    EXPECT_EQ(run({"eval", path("scene.yaml"), "--name", "limited", "--at", "3"}, &out), 0);
    EXPECT_EQ(out, "1.5\n"); // time 3 clamped to the curve's 1.5
    // At time 4 the curve is at its last key, so glow and the time clamped to it both give 2.
    EXPECT_EQ(run({"eval", path("scene.yaml"), "--item", "1", "--at", "4"}, &out), 0);
    EXPECT_EQ(out, "2\n");
}

// After compiling, the clamp is addressed as clamp1 instead of limited. At time 1 the curve is at
// 0.5, which caps the time.
TEST_F(SceneText, EvalOfADataBinUsesDerivedNames) {
    std::vector<uint8_t> bytes = compileSceneFile(path("scene.yaml")).dataBin();
    std::ofstream(path("data.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    EXPECT_EQ(run({"eval", path("data.bin"), "--name", "clamp1", "--at", "1"}, &out), 0);
    EXPECT_EQ(out, "0.5\n");
}

TEST_F(SceneText, NamesAndErrorsAreReported) {
    std::string err;
    EXPECT_EQ(run({"eval", path("scene.yaml"), "--name", "nothing"}, nullptr, &err), 1);
    EXPECT_EQ(err,
              "lantern: " + path("scene.yaml") + ": no operator of the main section is named 'nothing'\n");
    // Giving both selectors exits with 2, while an unknown name or a broken scene exits with 1.
    EXPECT_EQ(run({"eval", path("scene.yaml"), "--name", "glow", "--item", "1"}, nullptr, &err), 2);
    EXPECT_EQ(run({"info", path("broken.yml")}, nullptr, &err), 1);
    EXPECT_EQ(err, "lantern: " + path("broken.yml") + ":2:32: no operator is named 'missing'\n");
}

TEST_F(SceneText, InfoSummarisesSceneText) {
    std::string out;
    EXPECT_EQ(run({"info", path("scene.yaml")}, &out), 0);
    // The count includes GlobalTime, written inline as a child, besides the two named operators.
    EXPECT_NE(out.find("main section: 3 operators"), std::string::npos) << out;
}
