/*
 * Feeds hand-made keys to AnimationOperator and compares the curve with numbers worked out
 * beforehand. The first tests look at the mathematics alone: segment kinds, tangents, the blend
 * between unlike kinds, and times outside the keys. The later ones put a curve between a time
 * source and a dependent, run it on the demo time, and read it from bytes. Tests that inspect
 * tangents, modes or versions keep a curve of their own instead of going through at.
 */
#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "core/AnimationOperator.h"
#include "core/ByteReader.h"
#include "core/DemoContext.h"

using namespace lantern;
using test::ByteBuilder;

namespace {

// In the cases below kind 0 is linear, 1 smooth and 2 hold. The outKind of a key shapes the
// segment that starts there, the inKind the one that ends there.
CurveKey key(float time, float value, uint8_t in = 0, uint8_t out = 0, float tension = 0,
             float continuity = 0, float bias = 0) {
    CurveKey k;
    k.time = time, k.value = value, k.tension = tension, k.continuity = continuity, k.bias = bias;
    k.inKind = in, k.outKind = out;
    return k;
}

float at(std::vector<CurveKey> keys, float x, int before = 0, int after = 0) {
    AnimationOperator curve;
    curve.setKeys(std::move(keys), before, after);
    return curve.evaluate(x);
}

} // namespace

TEST(Animation, LinearSmoothAndHoldSegments) {
    // At 0.5 the Hermite weights are 0.5 for both values, 0.125 for the start tangent and -0.125
    // for the end tangent. Two tangents of 10 cancel and give 5; kind 3 makes the start tangent 0,
    // which leaves 5 - 1.25 = 3.75.
    struct Case {
        const char* name;
        std::vector<CurveKey> keys;
        float x;
        float expected;
    } cases[] = {
        {"linear inside", {key(0, 0), key(1, 10)}, 0.25f, 2.5f},
        {"constant before", {key(0, 0), key(1, 10)}, -5, 0},
        {"constant after", {key(0, 0), key(1, 10)}, 7, 10},
        {"smooth midpoint", {key(0, 0, 1, 1), key(1, 10, 1, 1)}, 0.5f, 5},
        {"single key", {key(3, 4.5f, 1, 2)}, -100, 4.5f},
        {"single key after", {key(3, 4.5f, 1, 2)}, 100, 4.5f},
        {"hold", {key(0, 1, 0, 2), key(1, 5)}, 0.999f, 1},
        {"hold jumps at next key", {key(0, 1, 0, 2), key(1, 5), key(2, 5)}, 1, 5},
        {"unknown equal kinds give 0", {key(0, 3, 7, 7), key(1, 5, 7, 7)}, 0.5f, 0},
        {"flat smooth start", {key(0, 0, 3, 3), key(1, 10, 1, 1)}, 0.5f, 5 + 0.125f * (0 - 10)},
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(at(c.keys, c.x), c.expected) << c.name;
}

TEST(Animation, TangentsOfTwoKeysScaleWithTension) {
    AnimationOperator curve;
    // Two keys share one slope, 10 here, and each tangent is that slope times one minus the key's
    // own tension: 0.5 * 10 and 1 * 10.
    curve.setKeys({key(0, 0, 1, 1, 0.5f), key(1, 10, 1, 1, 0)}, 0, 0);
    curve.evaluate(0.5f);
    EXPECT_FLOAT_EQ(curve.keys()[0].outTangent, 5);
    EXPECT_FLOAT_EQ(curve.keys()[1].inTangent, 10);
}

TEST(Animation, ThreeKeyTangentsUseTheIncomingFormula) {
    // Middle key with bias and continuity: the incoming tangent uses the
    // bias factors in both terms, continuity only through its window.
    float t = 0.2f, c = 0.5f, b = 0.25f;
    AnimationOperator curve;
    curve.setKeys({key(0, 0, 1, 1), key(1, 4, 1, 1, t, c, b), key(3, 2, 1, 1)}, 0, 0);
    curve.evaluate(0.5f);
    const auto& k = curve.keys();
    // The intervals beside the middle key last 1 and 2, so 1/3 and 2/3 are their shares.
    // Continuity 0.5 pulls both halfway to 0.5: about 0.417 and 0.583.
    double win = 0.5 + (float(1.0 / 3.0) - 0.5) * (1 - c);
    double wout = 0.5 + (float(2.0 / 3.0) - 0.5) * (1 - c);
    // The value steps are 4 and -2, so this is 0.8 * (3.75 - 1.875) * 0.417 = 0.625, and the
    // outgoing one 0.8 * (7.5 - 0.75) * 0.583 = 3.15.
    float in = float((1 - t) * ((1 + b) * (1 - b) * 4 + (1 - b) * (1 + b) * -2) * float(win));
    float out = float((1 - t) * ((1 + b) * (1 + c) * 4 + (1 - b) * (1 - c) * -2) * float(wout));
    EXPECT_FLOAT_EQ(k[1].inTangent, in);
    EXPECT_FLOAT_EQ(k[1].outTangent, out);
    // An end key has one neighbour: its tangent is 1.5 times the value step minus half the
    // neighbour's tangent, here 6 - 0.3125 = 5.6875.
    EXPECT_FLOAT_EQ(k[0].outTangent, float(1.5 * 4 - 0.5 * in));
    EXPECT_FLOAT_EQ(k[2].inTangent, float(1.5 * (2 - 4) - 0.5 * out));
}

TEST(Animation, BlendFromLinearToHermite) {
    // Left out kind linear, right in kind smooth: s(B - A) + A.
    std::vector<CurveKey> keys{key(0, 0, 0, 0), key(1, 10, 1, 0), key(2, 0)};
    AnimationOperator curve;
    curve.setKeys(keys, 0, 0);
    float s = 0.25f;
    float value = curve.evaluate(s);
    const auto& k = curve.keys();
    float s2 = s * s, s3 = s2 * s;
    // A is the straight line, 2.5 here, and B the Hermite value. The tangents are taken from the
    // curve itself, so this checks the blend and not the tangent formula.
    double lin = 10 * s;
    double herm = float((2.0 * s3 - 3.0 * s2 + 1) * 0 + (s3 - 2.0 * s2 + s) * k[0].outTangent +
                        (3.0 * s2 - 2.0 * s3) * 10 + (double(s3) - s2) * k[1].inTangent);
    EXPECT_FLOAT_EQ(value, float(s * (herm - lin) + lin));
    EXPECT_NEAR(curve.evaluate(0.0001f), 0.001f, 1e-6f); // starts on the linear value
}

TEST(Animation, OutsideMappers) {
    // Offset adds the curve's rise once per period: 2.5 is two periods and a half, hence 2 + 0.5,
    // and -0.5 lies one period back, hence -1 + 0.5. A float as large as 3e38 has no fraction, so
    // its cycle lands on the first key.
    struct Case {
        const char* name;
        int mode;
        std::vector<CurveKey> keys;
        float x;
        float expected;
    } cases[] = {
        {"cycle after", 1, {key(2, 0), key(4, 10)}, 7, 5},        // x' = 3
        {"cycle before", 1, {key(2, 0), key(4, 10)}, 1.5f, 7.5f}, // x' = 3.5
        {"offset after", 2, {key(0, 0), key(1, 1)}, 2.5f, 2.5f},
        {"offset before", 2, {key(0, 0), key(1, 1)}, -0.5f, -0.5f},
        {"oscillate 1.25", 3, {key(0, 0), key(1, 1)}, 1.25f, 0.75f},
        {"oscillate 2.25", 3, {key(0, 0), key(1, 1)}, 2.25f, 0.25f},
        {"oscillate -0.25", 3, {key(0, 0), key(1, 1)}, -0.25f, 0.25f},
        {"oscillate -1.25", 3, {key(0, 0), key(1, 1)}, -1.25f, 0.75f},
        {"constant", 0, {key(0, 0), key(1, 1)}, 5, 1},
        {"far away stays finite", 1, {key(0, 0), key(1, 1)}, 3e38f, 0},
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(at(c.keys, c.x, c.mode, c.mode), c.expected) << c.name;
}

TEST(Animation, ChangeFilterStopsUnchangedValues) {
    FloatOperator timeSource;
    FloatOperator target;
    AnimationOperator curve;
    curve.setKeys({key(0, 0, 0, 2), key(1, 1)}, 0, 0); // hold: constant over [0, 1)
    target.addInput(&curve);
    curve.addInput(&timeSource);

    timeSource.setValue(0.5f);
    EXPECT_EQ(target.getValue(), 0.0f); // value 0 == initial 0: nothing propagated
    int v0 = target.getVersion();
    timeSource.setValue(2.0f);
    // Compared before getValue pulls anything, so the step of one comes from setValue itself, as
    // the curve goes from 0 to 1.
    EXPECT_EQ(target.getVersion(), v0 + 1);
    EXPECT_EQ(target.getValue(), 1.0f);
    // The same time again: the curve re-evaluates, nothing downstream hears.
    int v1 = target.getVersion();
    int c1 = curve.getVersion();
    timeSource.setValue(2.0f);
    EXPECT_EQ(target.getVersion(), v1);
    EXPECT_EQ(curve.getVersion(), c1);
    EXPECT_FALSE(target.isDirty());
}

TEST(Animation, CurveWithoutTimeSourceUsesTheDemoTime) {
    FloatOperator target;
    AnimationOperator curve;
    curve.setKeys({key(0, 0), key(10, 10)}, 0, 0);
    target.addInput(&curve);
    demoContext().setTime(3);
    curve.invalidate();
    EXPECT_FLOAT_EQ(target.getValue(), 3);
    demoContext().setTime(0);
}

TEST(Animation, CurveRecordIsReadAndChecked) {
    ByteBuilder good;
    good.i32(1).i32(3).i32(2).key(0, 1).key(2, 5, 1, 1);
    AnimationOperator curve;
    ByteReader r(good.span());
    curve.readParameters(r);
    EXPECT_EQ(r.offset(), 12u + 2 * 22u);
    EXPECT_EQ(curve.beforeMode(), 1);
    EXPECT_EQ(curve.afterMode(), 3);
    ASSERT_EQ(curve.keys().size(), 2u);
    EXPECT_EQ(curve.keys()[1].inKind, 1);

    // Offset 8 is the count, 34 = 12 + 22 the second key, and 0 the start of the record, even when
    // the second mode is the bad one. In the last case 4 bytes follow a count of 1, too few for a
    // key of 22, so the count itself is refused.
    struct Case {
        const char* name;
        ByteBuilder bytes;
        ErrorCode code;
        int64_t offset;
    } cases[] = {
        {"no keys", ByteBuilder().i32(0).i32(0).i32(0), ErrorCode::BadCurve, 8},
        {"negative count", ByteBuilder().i32(0).i32(0).i32(-3), ErrorCode::BadCount, 8},
        {"count past the end", ByteBuilder().i32(0).i32(0).i32(5).key(0, 0), ErrorCode::BadCount, 8},
        {"unsorted", ByteBuilder().i32(0).i32(0).i32(2).key(1, 0).key(0, 0), ErrorCode::BadCurve, 34},
        {"equal times", ByteBuilder().i32(0).i32(0).i32(2).key(1, 0).key(1, 0), ErrorCode::BadCurve, 34},
        {"mode 4", ByteBuilder().i32(4).i32(0).i32(1).key(0, 0), ErrorCode::BadCurve, 0},
        {"mode -1", ByteBuilder().i32(0).i32(-1).i32(1).key(0, 0), ErrorCode::BadCurve, 0},
        {"truncated key", ByteBuilder().i32(0).i32(0).i32(1).f32(0), ErrorCode::BadCount, 8},
    };
    for (auto& c : cases) {
        AnimationOperator bad;
        ByteReader br(c.bytes.span());
        try {
            bad.readParameters(br);
            FAIL() << c.name;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name;
            EXPECT_EQ(e.offset(), c.offset) << c.name;
        }
    }
}
