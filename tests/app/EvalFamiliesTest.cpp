// `lantern eval` reaches each family's output through the family table:
// one operator of every family with CPU output, and one without output.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CommandRunFixture.h"
#include "TestKit.h"

namespace {

namespace fs = std::filesystem;

// Writes one small scene to a scratch folder before each test, runs the eval command on it through
// runLantern, and compares exit status, standard output and error text. SetUp must set folder_
// before scene() is used, because the path is built from it. TearDown deletes the folder, so files
// a command writes have to be checked inside the test.
class EvalFamilies : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = lantern::test::sharedScratchFolder("evalfamilies");
        std::ofstream(scene()) << R"(operators:
  - {type: ArrayConstant, name: levels, count: 3, value: 0.25}
  - {type: SplineLine, name: path, origin: [1, 2, 3], direction: [2, 0, 0]}
  - {type: Canvas, name: plate, width: 3, height: 2, fill: "#ff000080"}
  - type: TextFromFloat
    name: label
    format: "%.1f"
    children: [{type: FloatOperator, value: 2.5}]
  - type: Add
    name: sum
    children: [{type: FloatOperator, value: 1}, {type: FloatOperator, value: 2}]
  - {type: GlobalTime, name: clock}
  - type: Float2Adapter
    name: pair
    children: [{type: FloatOperator, value: 1}, {type: FloatOperator, value: 2}]
)";
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string scene() const { return (folder_ / "scene.yaml").string(); }

    fs::path folder_;
};

TEST_F(EvalFamilies, EachFamilyPrintsItsOwnOutput) {
    const std::string png = (folder_ / "plate.png").string();
    // The expected text follows from the scene: path is origin plus t times direction, so the two
    // samples at t = 0 and t = 1 give (1, 2, 3) and (1 + 2, 2, 3).
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--name", "levels"}, "0.25\n0.25\n0.25\n"},
        {{"--name", "path", "--samples", "0:1:2"}, "1 2 3\n3 2 3\n"},
        {{"--name", "plate", "--out", png}, "bitmap 3 x 2 -> " + png + "\n"},
        {{"--name", "label"}, "2.5\n"},
        {{"--name", "sum"}, "3\n"},
        {{"--name", "clock", "--at", "1.5"}, "1.5\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"eval", scene()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out, err;
        EXPECT_EQ(lantern::test::runLantern(args, &out, &err), 0) << c.args[1] << ": " << err;
        // args[1] is the operator's name, since each case starts with --name.
        EXPECT_EQ(out, c.out) << c.args[1];
    }
    // The printed line alone would not show that the image was written.
    EXPECT_TRUE(fs::exists(png));
}

TEST_F(EvalFamilies, AnOperatorWithoutOutputIsNamed) {
    std::string out, err;
    EXPECT_EQ(lantern::test::runLantern({"eval", scene(), "--name", "pair"}, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("(Float2Adapter) has no printable output"), std::string::npos) << err;
}

} // namespace
