// `lantern eval` loads a file as the player does: after reading, the time
// is 0 and every root is brought up to date once, so operators that keep
// state between updates (a Pid, a ring FIFO) report what the player shows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CommandRunFixture.h"
#include "TestKit.h"

namespace {

namespace fs = std::filesystem;

// Both operators step on every change of their input `t + 1`: once when
// the file is loaded (t = 0) and once more at the time asked for.
const char* kStatefulScene = R"(operators:
  - type: Pid
    name: follower
    proportional: 0.5
    children:
      - {type: FloatOperator, value: 10}
      - type: Add
        children: [{type: GlobalTime}, {type: FloatOperator, value: 1}]
  - type: ArrayFIFO
    name: history
    length: 4
    mode: 1
    children:
      - type: Add
        children: [{type: GlobalTime}, {type: FloatOperator, value: 1}]
)";

class EvalLoad : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = lantern::test::sharedScratchFolder("evalload");
        std::ofstream(scene()) << kStatefulScene;
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string scene() const { return (folder_ / "scene.yaml").string(); }

    fs::path folder_;
};

std::vector<float> sortedValues(const std::string& lines) {
    std::vector<float> values;
    std::istringstream in(lines);
    for (float v; in >> v;)
        values.push_back(v);
    std::sort(values.begin(), values.end());
    return values;
}

TEST_F(EvalLoad, StatefulOperatorsHaveTakenTheLoadStep) {
    // Pid: 0 -> 5 when loaded (error 10, gain 0.5), -> 7.5 at t = 2. Without
    // the load step it would report 5.
    std::string out, err;
    ASSERT_EQ(lantern::test::runLantern({"eval", scene(), "--name", "follower", "--at", "2"}, &out, &err), 0)
        << err;
    EXPECT_EQ(out, "7.5\n");

    // The ring FIFO recorded 1 when loaded and 3 at t = 2. Where in the ring
    // they land depends on the process-wide write counter, so compare the
    // values, not their places.
    out.clear();
    ASSERT_EQ(lantern::test::runLantern({"eval", scene(), "--name", "history", "--at", "2"}, &out, &err), 0)
        << err;
    EXPECT_EQ(sortedValues(out), (std::vector<float>{0, 0, 1, 3}));
}

} // namespace
