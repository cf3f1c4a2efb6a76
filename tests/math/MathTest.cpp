/*
 * Checks the maths helpers against results that can be worked out by hand: matrices and vectors on
 * simple axes, scalars at the edges of their ranges, and noise and random numbers against their
 * formulas. Exact comparison is used where the arithmetic leaves no rounding error, and a
 * tolerance where sines, cosines or divisions come in. The random generator keeps its state
 * between calls, so its test seeds it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/Matrix4.h"
#include "math/Noise.h"
#include "math/Random.h"
#include "math/Scalar.h"
#include "math/Vector.h"

using namespace lantern;

namespace {

void expectNear(Vector3 actual, Vector3 expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Not exactly half of pi, so its cosine is a tiny number instead of 0 and rotated points need
// expectNear.
const float kHalfPi = 1.5707963f;

} // namespace

TEST(Matrix4, EulerRotationsTurnAxesTheRightWay) {
    expectNear(transformPoint(rotationFromEuler({0, 0, kHalfPi}), {1, 0, 0}), {0, 1, 0});
    expectNear(transformPoint(rotationFromEuler({kHalfPi, 0, 0}), {0, 1, 0}), {0, 0, 1});
    // x turns first, then z: (0,1,0) -> (0,0,1) under x, unchanged by z.
    expectNear(transformPoint(rotationFromEuler({kHalfPi, 0, kHalfPi}), {0, 1, 0}), {0, 0, 1});
    // y turns z onto x.
    expectNear(transformPoint(rotationFromEuler({0, kHalfPi, 0}), {0, 0, 1}), {1, 0, 0});
}

TEST(Matrix4, ComposeScalesThenRotatesThenMoves) {
    Matrix4 m = composeTRS({1, 2, 3}, {0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(transformPoint(m, {1, 1, 1}), Vector3(3, 4, 5));
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[13], 2.0f);
    EXPECT_EQ(m.m[14], 3.0f);
    Matrix4 r = composeTRS({1, 0, 0}, {0, 0, kHalfPi}, {2, 1, 1});
    // x is scaled to 2, turned onto y as (0, 2, 0), then moved to (1, 2, 0). Rotating before
    // scaling would give (1, 1, 0).
    expectNear(transformPoint(r, {1, 0, 0}), {1, 2, 0});
}

TEST(Matrix4, MultiplyAppliesRightOperandFirst) {
    Matrix4 move = composeTRS({5, 0, 0}, {}, {1, 1, 1});
    Matrix4 scale = composeTRS({}, {}, {2, 2, 2});
    // Scaling first gives 1 * 2 + 5 = 7; moving first gives (1 + 5) * 2 = 12.
    EXPECT_EQ(transformPoint(multiply(move, scale), {1, 0, 0}), Vector3(7, 0, 0));
    EXPECT_EQ(transformPoint(multiply(scale, move), {1, 0, 0}), Vector3(12, 0, 0));
}

TEST(Matrix4, RigidInverseUndoesRotationAndTranslation) {
    Matrix4 m = composeTRS({3, -2, 7}, {0.3f, -1.1f, 2.0f}, {1, 1, 1});
    // rigidInverse overwrites its argument, so it works on a copy. The scale above is 1, as a
    // rigid transform requires.
    Matrix4 inv = m;
    rigidInverse(inv);
    Matrix4 product = multiply(inv, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], identity().m[i], 1e-5f) << "element " << i;
}

TEST(Matrix4, PerspectiveInverseMapsClipBackToEye) {
    // A gluPerspective-style matrix: fovy 90, aspect 1, near 1, far 10.
    Matrix4 p;
    for (float& e : p.m)
        e = 0;
    float n = 1, f = 10;
    p.m[0] = 1;
    p.m[5] = 1;
    p.m[10] = (f + n) / (n - f);
    // This puts -z into the clip w: the eye point at z = -4 gets w = 4.
    p.m[11] = -1;
    p.m[14] = 2 * f * n / (n - f);
    Matrix4 inv = p;
    perspectiveInverse(inv);
    Vector4 eye{0.5f, -0.25f, -4, 1};
    Vector4 clip = transformVector4(p, eye);
    Vector4 back = transformVector4(inv, clip);
    EXPECT_NEAR(back.x / back.w, eye.x, 1e-5f);
    EXPECT_NEAR(back.y / back.w, eye.y, 1e-5f);
    EXPECT_NEAR(back.z / back.w, eye.z, 1e-4f);
}

TEST(Matrix4, SetDiagonalLeavesTheRest) {
    Matrix4 m = composeTRS({1, 2, 3}, {}, {1, 1, 1});
    setDiagonal(m, {4, 5, 6});
    EXPECT_EQ(m.m[0], 4);
    EXPECT_EQ(m.m[5], 5);
    EXPECT_EQ(m.m[10], 6);
    EXPECT_EQ(m.m[12], 1);
    EXPECT_EQ(m.m[15], 1);
}

TEST(Vector3, RotationAboutAxis) {
    // The axis has length 2, yet the point keeps its length: the axis need not be normalised by
    // the caller.
    expectNear(rotateAboutAxis({1, 0, 0}, {0, 0, 2}, kHalfPi), {0, 1, 0});
    // A point on the axis comes back unchanged.
    EXPECT_EQ(rotateAboutAxis({0, 0, 3}, {0, 0, 1}, 1.0f), Vector3(0, 0, 3));
    // The component along the axis is kept.
    expectNear(rotateAboutAxis({1, 0, 5}, {0, 0, 1}, 2 * kHalfPi), {-1, 0, 5});
}

TEST(Vector3, LerpClampsAndCrossFollowsTheRightHandRule) {
    Vector3 a{1, 2, 3}, b{3, 6, 9};
    EXPECT_EQ(lerp(a, b, -1), a);
    EXPECT_EQ(lerp(a, b, 2), b);
    EXPECT_EQ(lerp(a, b, 0.5f), Vector3(2, 4, 6));
    EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), Vector3(0, 0, 1));
    Vector3 zero;
    // A zero vector has no direction; it must stay zero and not turn into NaN through a division
    // by its length.
    zero.normalize();
    EXPECT_EQ(zero, Vector3(0, 0, 0));
    Vector3 v{3, 0, 4};
    v.normalize();
    expectNear(v, {0.6f, 0, 0.8f});
}

TEST(Scalar, RoundingClampingAndComparisons) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{2.5, 3},
                 {-2.5, -3},
                 {2.49, 2},
                 {-2.49, -2},
                 {0.0, 0},
                 {0.5, 1},
                 {-0.5, -1},
                 // Past the range and NaN: the ends of the range, and 0.
                 {2147483646.6, INT32_MAX},
                 {3e9, INT32_MAX},
                 {3e38, INT32_MAX},
                 {-2147483648.4, INT32_MIN},
                 {-3e38, INT32_MIN},
                 {std::numeric_limits<double>::infinity(), INT32_MAX},
                 {std::nan(""), 0}};
    for (auto c : cases)
        EXPECT_EQ(nearestInt(c.in), c.out) << c.in;

    int32_t b = 300;
    clampByte(b);
    EXPECT_EQ(b, 255);
    b = -4;
    clampByte(b);
    EXPECT_EQ(b, 0);
    b = 256;
    clampByte(b);
    EXPECT_EQ(b, 255);

    // Zero passes as a power of two, so a caller that needs a positive size must test for that
    // separately.
    EXPECT_TRUE(isPowerOfTwo(0));
    EXPECT_TRUE(isPowerOfTwo(256));
    EXPECT_FALSE(isPowerOfTwo(300));

    // The tolerance lies between 0.0005 and 0.002. Within it values count as equal, so 1.0005 is
    // neither greater than 1 nor less, and both negated forms hold.
    EXPECT_TRUE(nearlyEqual(1.0f, 1.0005f));
    EXPECT_FALSE(nearlyEqual(1.0f, 1.002f));
    EXPECT_TRUE(lessThan(1.0f, 1.002f));
    EXPECT_FALSE(lessThan(1.0f, 1.0005f));
    EXPECT_TRUE(greaterThan(1.002f, 1.0f));
    EXPECT_FALSE(greaterThan(1.0005f, 1.0f));
    EXPECT_TRUE(notGreaterThan(1.0005f, 1.0f));
    EXPECT_TRUE(notLessThan(1.0005f, 1.0f));
}

TEST(Noise, HashNoiseIsFixedAndInRange) {
    EXPECT_NEAR(noise1(0, 0), -0.28178f, 2e-5f);
    EXPECT_EQ(noise1(0, 0), hashNoise(0));
    // The coordinates fold into one integer, here 3 * 137 + 5 = 416, so different points with the
    // same sum share their noise.
    EXPECT_EQ(noise1(3, 5), hashNoise(3 * 137 + 5));
    EXPECT_EQ(noise2(3, 5, 7), hashNoise(3 * 137 + 5 + 7 * 57));
    for (int i = -1000; i < 1000; ++i) {
        float v = hashNoise(i * 7919);
        EXPECT_GT(v, -1.0f);
        EXPECT_LE(v, 1.0f);
        EXPECT_EQ(v, hashNoise(i * 7919));
    }
    // Wrap-around arithmetic at the extremes is defined, not a crash.
    EXPECT_EQ(hashNoise(INT32_MIN), hashNoise(INT32_MIN));
}

TEST(Random, LinearCongruentialSequence) {
    seedRandom(0);
    // state = 0 * 214013 + 2531011 = 2531011 -> (2531011 >> 16) & 0x7FFF = 38
    EXPECT_EQ(nextRandom(), 38);
    // The call above has already advanced the generator once, so the reference starts from that
    // state. Unsigned arithmetic wraps modulo 2^32, and the mask keeps results within 0 to 32767.
    uint32_t state = 2531011u;
    for (int i = 0; i < 100; ++i) {
        state = state * 214013u + 2531011u;
        EXPECT_EQ(nextRandom(), static_cast<int32_t>((state >> 16) & 0x7FFF));
    }
    seedRandom(0);
    EXPECT_EQ(nextRandom(), 38); // seeding restarts the sequence
}
