// The player's choice of a quality level from measured frames, on a fake
// clock: the highest level whose median holds the budget, the first frame
// of each level left out, Poor when nothing holds.

#include <gtest/gtest.h>

#include <array>

#include "app/QualityChoice.h"

namespace lantern {
namespace {

struct FakeMachine {
    std::array<double, 5> frameCost{}; // seconds per frame at each level
    double firstFrameExtra = 0.5;      // targets and programs made on the first frame
    int level = -1;
    int framesAtLevel = 0;
    double now = 0;
    std::vector<int> levelsSet;

    QualityTrialHooks hooks() {
        QualityTrialHooks h;
        h.setLevel = [this](int l) {
            level = l;
            framesAtLevel = 0;
            levelsSet.push_back(l);
        };
        h.drawFrameAt = [this](float) {
            now += frameCost[level] + (framesAtLevel++ == 0 ? firstFrameExtra : 0);
        };
        h.clock = [this] { return now; };
        return h;
    }
};

TEST(QualityChoice, TakesTheHighestLevelWhoseMedianHoldsTheFrameTime) {
    struct Case {
        std::array<double, 5> cost;
        int level;
        bool held;
        size_t trials;
    };
    const Case cases[] = {
        {{0.010, 0.012, 0.020, 0.030, 0.040}, 1, true, 3},  // Medium is the first too slow
        {{0.005, 0.006, 0.007, 0.008, 0.016}, 4, true, 5},  // everything holds
        {{0.030, 0.040, 0.050, 0.060, 0.070}, 0, false, 1}, // nothing holds: Poor
    };
    for (const Case& c : cases) {
        FakeMachine machine;
        machine.frameCost = c.cost;
        const QualityChoice choice = chooseQuality(1.0 / 60, machine.hooks());
        EXPECT_EQ(choice.level, c.level);
        EXPECT_EQ(choice.held, c.held);
        ASSERT_EQ(choice.trials.size(), c.trials);
        EXPECT_NEAR(choice.trials[0].medianSeconds, c.cost[0], 1e-9) << "the first frame is not counted";
        EXPECT_EQ(machine.levelsSet.back(), c.level) << "left at the level taken";
    }
}

TEST(QualityChoice, TheLineNamesTheLevelAndTheMedians) {
    QualityChoice choice;
    choice.level = 1;
    choice.held = true;
    choice.trials = {{0, 0.0101}, {1, 0.0152}, {2, 0.0213}};
    EXPECT_EQ(describeQualityChoice(choice, 60),
              "lantern: quality 1 (Low) holds 60 frames a second; median frame: Poor 10.1 ms, Low 15.2 ms, "
              "Medium 21.3 ms\n");
}

} // namespace
} // namespace lantern
