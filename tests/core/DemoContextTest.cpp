/*
 * Exercises the shared demo context: which clips play at a time, how a clip turns demo time into
 * local time for the operators below its target, and what is kept for cameras and key binds. Time
 * operators read the demo time after setTime, until applyLocalTime replaces it for the receivers
 * the clip collected earlier. The context outlives each test, so the fixture resets the timeline
 * and the camera and key bind tests clean up by hand.
 */
#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "core/AnimationOperator.h"
#include "core/ByteReader.h"
#include "core/CompositeOperators.h"
#include "core/DemoContext.h"
#include "core/TimeOperators.h"

using namespace lantern;

namespace {

class Node : public Operator {};

struct TimelineFixture : ::testing::Test {
    // Clips may point at targets on a test's stack, so they must not reach the next test.
    void TearDown() override { demoContext().resetTimeline(); }
    // Tracks are added as needed. The clip lives behind a unique_ptr, so the returned reference
    // stays good when later calls grow the vectors.
    Clip& addClip(size_t track, float start, float end, Operator* target = nullptr) {
        auto& ctx = demoContext();
        if (ctx.tracks.size() <= track) ctx.tracks.resize(track + 1);
        auto clip = std::make_unique<Clip>();
        clip->start = start, clip->end = end, clip->target = target;
        ctx.tracks[track].clips.push_back(std::move(clip));
        return *ctx.tracks[track].clips.back();
    }
};

} // namespace

TEST_F(TimelineFixture, ActiveClipsRoundToMilliseconds) {
    Clip& clip = addClip(0, 2.0f, 4.0f);
    // Times are rounded before the comparison and the end is excluded: 1.9996 becomes 2000 ms and
    // is in, 3.9996 becomes 4000 ms and is out.
    struct Case {
        float t;
        bool active;
    } cases[] = {{1.9996f, true}, {1.9994f, false}, {3.9996f, false}, {3.9994f, true}, {3.0f, true}};
    for (auto c : cases) {
        auto active = demoContext().activeClips(c.t);
        EXPECT_EQ(active.size(), c.active ? 1u : 0u) << c.t;
        if (c.active) {
            EXPECT_EQ(active[0], &clip);
        }
    }
}

TEST_F(TimelineFixture, FirstMatchingClipPerTrackInTrackOrder) {
    Clip& a = addClip(0, 0, 10);
    addClip(0, 5, 10);
    Clip& c = addClip(1, 6, 7);
    auto active = demoContext().activeClips(6.5f);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0], &a);
    EXPECT_EQ(active[1], &c);
}

TEST_F(TimelineFixture, LocalTimeMapping) {
    Clip clip;
    clip.start = 10, clip.scale = 2, clip.offset = 0;
    EXPECT_EQ(clip.localTime(14), 2.0f);
    clip.offset = 1.5f;
    // The offset is added after the division by scale; divided along with it, it would give 0.75
    // here.
    EXPECT_EQ(clip.localTime(10), 1.5f);
    clip.scale = 0; // frozen at the offset, never a division by zero
    EXPECT_EQ(clip.localTime(14), 1.5f);
    EXPECT_EQ(clip.localTime(1e9f), 1.5f);
}

TEST_F(TimelineFixture, ReceiversAreCollectedAndGivenTheLocalTime) {
    // target <- input(LocalTime); target has an animated parameter.
    struct Target : Operator {
        FloatOperator& speed = addParameter<FloatOperator>();
    } target;
    test::ByteBuilder b;
    // The leading 1 makes the parameter animated, and a curve record follows: the value rises from
    // 0 at time 0 to 100 at time 10.
    b.u8(1).i32(0).i32(0).i32(2).key(0, 0).key(10, 100);
    ByteReader r(b.span());
    target.speed.readParameters(r);
    LocalTime local;
    GlobalTime global;
    target.addInput(&local);

    Clip& clip = addClip(0, 10, 20, &target);
    clip.scale = 2;
    clip.collectReceivers();
    ASSERT_EQ(clip.curveTimeReceivers.size(), 1);
    ASSERT_EQ(clip.localTimeReceivers.size(), 1);
    EXPECT_EQ(clip.localTimeReceivers[0], &local);

    demoContext().setTime(14);
    EXPECT_EQ(global.getValue(), 14.0f);
    EXPECT_EQ(local.getValue(), 14.0f);
    EXPECT_EQ(target.speed.getValue(), 100.0f); // after the last key
    // Local time becomes (14 - 10) / 2 = 2, where the curve gives 20. The global time operator is
    // not below the target and stays at 14.
    clip.applyLocalTime(14);
    EXPECT_EQ(local.getValue(), 2.0f);
    EXPECT_EQ(global.getValue(), 14.0f);
    EXPECT_EQ(target.speed.getValue(), 20.0f);
}

TEST_F(TimelineFixture, SharedLocalTimeReachedTwiceIsCollectedOnce) {
    LocalTime local;
    Node a, b, top;
    a.addInput(&local);
    b.addInput(&local);
    top.addInput(&a);
    top.addInput(&b);
    GrowArray<FloatOperator*> out;
    collectLocalTimes(&top, out);
    EXPECT_EQ(out.size(), 1);
}

TEST(DemoContext, CameraMatrixStore) {
    auto& ctx = demoContext();
    Node cameraA, cameraB;
    Matrix4 m1 = composeTRS({1, 0, 0}, {}, {1, 1, 1}), i1 = composeTRS({-1, 0, 0}, {}, {1, 1, 1});
    Matrix4 m2 = composeTRS({2, 0, 0}, {}, {1, 1, 1}), i2 = composeTRS({-2, 0, 0}, {}, {1, 1, 1});

    EXPECT_EQ(ctx.getCameraMatrices(&cameraA).viewProjection, identity());
    ctx.storeCameraMatrices(&cameraA, m1, i1);
    EXPECT_EQ(ctx.currentCamera(), &cameraA);
    EXPECT_EQ(ctx.getCameraMatrices(&cameraA).viewProjection, m1);
    EXPECT_EQ(ctx.getPreviousCameraMatrices(&cameraA).viewProjection, identity());
    EXPECT_EQ(ctx.getPreviousCameraMatrices(&cameraA).inverse, identity());
    // A second store moves the current pair to previous; at the first store there was only the
    // identity to move.
    ctx.storeCameraMatrices(&cameraA, m2, i2);
    EXPECT_EQ(ctx.getPreviousCameraMatrices(&cameraA).viewProjection, m1);
    EXPECT_EQ(ctx.getPreviousCameraMatrices(&cameraA).inverse, i1);
    EXPECT_EQ(ctx.getCameraMatrices(&cameraA).inverse, i2);
    EXPECT_EQ(ctx.getCameraMatrices(&cameraB).inverse, identity());
    ctx.resetTimeline();
}

TEST(DemoContext, KeyBindsAreInvalidatedEachFrame) {
    auto& ctx = demoContext();
    Node bind, stranger;
    ctx.addKeyBind(&bind);
    ctx.removeKeyBind(&stranger); // never added: nothing changes
    EXPECT_EQ(ctx.keyBinds.size(), 1);
    // Cleared first, so that the dirty flag checked below must come from setTime.
    bind.clearDirty();
    ctx.setTime(1);
    EXPECT_TRUE(bind.isDirty());
    EXPECT_EQ(bind.getVersion(), 2);
    // The context was given the address of a local, so bind must leave before it goes out of
    // scope.
    ctx.removeKeyBind(&bind);
    EXPECT_EQ(ctx.keyBinds.size(), 0);
    ctx.setTime(0);
}
