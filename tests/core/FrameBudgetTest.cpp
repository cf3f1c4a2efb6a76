#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/FrameBudget.h"

using namespace lantern;

namespace {

int64_t limitOf(FrameWork kind) {
    return workLimits().perFrame[static_cast<int>(kind)];
}

} // namespace

// Work up to the bound is counted; the first refusal stops every kind for
// the rest of the frame, with one warning per operator; the next frame
// starts afresh and the peak remembers the largest frame.
TEST(FrameBudget, AFramePastABoundRefusesTheRestUntilTheNextFrame) {
    beginFrameWork();
    resetFrameWorkPeaks();
    const int64_t calls = limitOf(FrameWork::DrawCalls);
    EXPECT_TRUE(spendFrameWork(FrameWork::DrawCalls, calls - 1, "A"));
    EXPECT_TRUE(spendFrameWork(FrameWork::DrawCalls, 1, "A"));
    EXPECT_FALSE(frameWorkSpent());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(spendFrameWork(FrameWork::DrawCalls, 1, "FrameBudgetTestOp"));
    EXPECT_FALSE(spendFrameWork(FrameWork::Vertices, 1, "FrameBudgetTestOp")); // every kind, once spent
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, "lantern: warning: FrameBudgetTestOp: the frame is past its bound of " +
                            std::to_string(calls) +
                            " draw calls; the rest of the frame's drawing is skipped\n");
    EXPECT_TRUE(frameWorkSpent());
    EXPECT_EQ(frameWorkCounted(FrameWork::DrawCalls), calls);

    beginFrameWork();
    EXPECT_FALSE(frameWorkSpent());
    EXPECT_EQ(frameWorkCounted(FrameWork::DrawCalls), 0);
    EXPECT_TRUE(spendFrameWork(FrameWork::Vertices, 10, "A"));
    EXPECT_EQ(frameWorkPeak(FrameWork::DrawCalls), calls);
    // A single request larger than the bound is refused whole.
    EXPECT_FALSE(spendFrameWork(FrameWork::Copies, limitOf(FrameWork::Copies) + 1, "A"));
    beginFrameWork();
}

TEST(FrameBudget, TheScaleRaisesEveryBound) {
    const WorkLimits base = defaultWorkLimits();
    setWorkBudgetScale(10);
    EXPECT_EQ(workLimits().perFrame[static_cast<int>(FrameWork::Passes)],
              10 * base.perFrame[static_cast<int>(FrameWork::Passes)]);
    EXPECT_EQ(workLimits().shaderLoop, 10 * base.shaderLoop);
    EXPECT_EQ(workLimits().computeSteps, 10 * base.computeSteps);
    setWorkBudgetScale(-1); // not a factor: back to 1
    EXPECT_EQ(workBudgetScale(), 1.0);
    EXPECT_EQ(workLimits().shaderLoop, base.shaderLoop);
}

TEST(FrameBudget, ShaderLoopsAreCutAndComputeWorkIsRefusedByName) {
    const int64_t loop = workLimits().shaderLoop;
    EXPECT_EQ(boundShaderLoop(8, "RenderSSAO"), 8);
    EXPECT_EQ(boundShaderLoop(-3, "RenderSSAO"), -3); // a loop that never runs stays so
    EXPECT_EQ(boundShaderLoop(int64_t(1) << 40, "RenderSSAO"), loop);
    EXPECT_NO_THROW(checkComputeSteps(double(workLimits().computeSteps), "fits"));
    try {
        checkComputeSteps(4.29e9, "PerlinNoise: 256 octaves on 4096 x 4096 pixels");
        ADD_FAILURE() << "past the bound";
    } catch (const BudgetExceeded& e) {
        EXPECT_EQ(std::string(e.what()),
                  "PerlinNoise: 256 octaves on 4096 x 4096 pixels takes 4.29e+09 steps, "
                  "more than the work bound of 500000000 (--max-frame-work raises it)");
    }
}

// A stop request (set by the signal handler) makes every frame refuse all
// work, without a warning; it lasts, so it runs in a process of its own.
TEST(FrameBudget, AStopRefusesAllWorkSilently) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            beginFrameWork();
            requestFrameStop();
            beginFrameWork();
            const bool refused = !spendFrameWork(FrameWork::DrawCalls, 1, "A") && frameWorkSpent();
            std::fprintf(stderr, "after the stop: %s\n", refused ? "refused" : "drawn");
            std::exit(frameStopRequested() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^after the stop: refused\n$");
}

// The window's question, asked while work is counted: once it says stop,
// the frame refuses the rest of its work; it is asked again only after a
// while, so counting stays cheap. In a process of its own: the stop lasts.
TEST(FrameBudget, AStopProbeThatSaysStopEndsTheFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static int asked = 0;
            static bool quit = false;
            setFrameStopProbe([] {
                ++asked;
                return quit;
            });
            beginFrameWork();
            const bool before = spendFrameWork(FrameWork::DrawCalls, 1, "A");
            for (int i = 0; i < 1000; ++i)
                spendFrameWork(FrameWork::DrawCalls, 1, "A");
            const int askedAtOnce = asked;
            quit = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            const bool after = spendFrameWork(FrameWork::DrawCalls, 1, "A");
            std::fprintf(stderr, "%s %d %s %s\n", before ? "drawn" : "refused", askedAtOnce,
                         after ? "drawn" : "refused", frameWorkSpent() ? "spent" : "open");
            setFrameStopProbe(nullptr);
            clearFrameStop();
            beginFrameWork();
            std::exit(spendFrameWork(FrameWork::DrawCalls, 1, "A") ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^drawn 1 refused spent\n$");
}
