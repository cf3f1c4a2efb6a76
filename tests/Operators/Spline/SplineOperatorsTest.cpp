/*
 * Checks spline operators by setting their parameters, wiring inputs with addInput and comparing
 * getPoint(t) with values worked out by hand or by a second calculation. Most tests sample without
 * calling update(), so getPoint itself has to pick up changed settings and inputs. EXPECT_EQ
 * serves where the arithmetic should come out exactly, expectNear where trigonometry or rounding
 * gets in the way. A missing, empty or unusable input must give the origin, not an error. The
 * small operators defined at the top act as inputs, and the last test runs evalSpline into a
 * memory stream to compare its printed text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "Operators/Array/ArrayOperator.h"
#include "Operators/Spline/SplineCache.h"
#include "Operators/Spline/SplineCombinators.h"
#include "Operators/Spline/SplineEval.h"
#include "Operators/Spline/SplineFromArray.h"
#include "Operators/Spline/SplineGenerators.h"
#include "Operators/Spline/SplineNoise.h"
#include "math/Noise.h"

using namespace lantern;

namespace lantern {
// GoogleTest finds this through argument-dependent lookup when a comparison fails, so it has to
// stay in the namespace of Vector3; in the unnamed namespace below it would not be picked up.
void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
} // namespace lantern

namespace {

// As a float this is not exactly a quarter turn: its cosine is about -4e-8, so results that use it
// are compared with a tolerance.
constexpr float kHalfPi = 1.57079633f;

// The tolerance applies to each component separately. EXPECT rather than ASSERT lets one failure
// report x, y and z together.
void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A line through the origin with direction (1, 2, 3).
struct Line : SplineLine {
    Line() { direction.setComponents({1.0f, 2.0f, 3.0f}); }
};

// A spline that counts how often it is sampled.
struct CountingSpiral : SplineSpiral {
    int calls = 0;
    // Counts before forwarding, so the points equal those of a plain SplineSpiral and a test can
    // tell a fresh sample from a stored one.
    Vector3 getPoint(float t) override {
        ++calls;
        return SplineSpiral::getPoint(t);
    }
};

// A fixed array, clean from the start.
struct FixedArray : ArrayOperator {
    explicit FixedArray(std::vector<float> values) : ArrayOperator(static_cast<int32_t>(values.size())) {
        for (size_t i = 0; i < values.size(); ++i)
            array_[static_cast<int32_t>(i)] = values[i];
        // Done last, after the values are written, so that they count as current.
        clearDirty();
    }
    // Does nothing, so a call cannot disturb the values stored by the constructor.
    void resize() override {}
};

} // namespace

TEST(SplineLine, FollowsItsParametersWithoutAnUpdate) {
    SplineLine line;
    line.origin.setComponents({1.0f, 0.0f, -1.0f});
    line.direction.setComponents({0.0f, 2.0f, 0.5f});
    EXPECT_EQ(line.getPoint(3.0f), Vector3(1.0f, 6.0f, 0.5f));
    line.origin.setComponents({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(line.getPoint(-1.0f), Vector3(0.0f, -2.0f, -0.5f));
}

// Key A sits at the later time here, so the keys have to be ordered by time, not by name. At t =
// 1.25 the ramp is a quarter of the way from q to p: x = -4 + 0.25 * 5 = -2.75.
TEST(SplineRamp, HoldsInterpolatesAndAcceptsSwappedKeys) {
    const Vector3 p(1, 2, 3), q(-4, 0, 8);
    SplineRamp ramp;
    ramp.timeA.setValue(2.0f);
    ramp.pointA.setComponents({p.x, p.y, p.z});
    ramp.timeB.setValue(1.0f);
    ramp.pointB.setComponents({q.x, q.y, q.z});
    EXPECT_EQ(ramp.getPoint(0.0f), q);
    EXPECT_EQ(ramp.getPoint(1.0f), q);
    EXPECT_EQ(ramp.getPoint(2.0f), p);
    EXPECT_EQ(ramp.getPoint(9.0f), p);
    EXPECT_EQ(ramp.getPoint(1.25f), Vector3(-2.75f, 0.5f, 6.75f));
    // Equal times: a step, no division by zero.
    ramp.timeA.setValue(1.0f);
    // With both times at 1, t = 1 itself still belongs to point A and anything later to point B.
    EXPECT_EQ(ramp.getPoint(1.0f), p);
    EXPECT_EQ(ramp.getPoint(1.0001f), q);
}

// The expected points follow (sin t, t, cos t), so t = 0 starts at z = 1 and negative t runs the
// helix downwards.
TEST(SplineSpiral, UnitHelixAroundY) {
    SplineSpiral spiral;
    EXPECT_EQ(spiral.getPoint(0.0f), Vector3(0.0f, 0.0f, 1.0f));
    expectNear(spiral.getPoint(kHalfPi), {1.0f, kHalfPi, 0.0f});
    expectNear(spiral.getPoint(-kHalfPi), {-1.0f, -kHalfPi, 0.0f});
}

TEST(SplineAdd, SumsItsInputs) {
    SplineAdd add;
    EXPECT_EQ(add.getPoint(1.0f), Vector3());
    Line line;
    SplineSpiral spiral;
    add.addInput(&line);
    add.addInput(&spiral);
    // At a quarter turn the line gives (h, 2h, 3h) and the spiral (1, h, 0), with h = kHalfPi.
    expectNear(add.getPoint(kHalfPi), Vector3(kHalfPi + 1.0f, 3.0f * kHalfPi, 3.0f * kHalfPi));
    // Sampling alone has to leave the operator clean, since no update() is called here.
    EXPECT_FALSE(add.isDirty());
}

TEST(SplineSmooth, AveragesAWindowCentredOnT) {
    SplineSmooth smooth;
    EXPECT_EQ(smooth.getPoint(1.0f), Vector3()); // no input
    SplineSpiral spiral;
    smooth.addInput(&spiral);
    // Count 1 is the input itself.
    for (float t : {-2.0f, 0.3f, 5.0f})
        expectNear(smooth.getPoint(t), spiral.getPoint(t));
    // Three samples a quarter apart around t.
    smooth.sampleCount.setValue(3);
    smooth.spacing.setValue(0.25f);
    Vector3 expected =
        (spiral.getPoint(0.75f) + spiral.getPoint(1.0f) + spiral.getPoint(1.25f)) * (1.0f / 3.0f);
    expectNear(smooth.getPoint(1.0f), expected);
    smooth.sampleCount.setValue(0);
    // No samples means no average: zero and negative counts give the origin even though an input
    // is wired.
    EXPECT_EQ(smooth.getPoint(1.0f), Vector3());
    smooth.sampleCount.setValue(-4);
    EXPECT_EQ(smooth.getPoint(1.0f), Vector3());
}

TEST(SplineTransform, ScalesRotatesTranslatesAndRemapsT) {
    SplineTransform transform;
    Line line; // (t, 2t, 3t)
    EXPECT_EQ(transform.getPoint(1.0f), Vector3());
    transform.addInput(&line);
    // w components: parameter offset 1 and parameter scale 2, so t = 1 samples the line at 3.
    transform.translation.setComponents({10.0f, 20.0f, 30.0f, 1.0f});
    transform.scale.setComponents({1.0f, 1.0f, 1.0f, 2.0f});
    // The parameter is scaled first and then offset: 1 * 2 + 1 = 3, giving (3, 6, 9) before
    // translation. Offsetting first would sample at 4.
    EXPECT_EQ(transform.getPoint(1.0f), Vector3(13.0f, 26.0f, 39.0f));
    // A quarter turn about z takes x to y.
    transform.rotation.setComponents({0.0f, 0.0f, kHalfPi});
    // The sampled point (3, 6, 9) turns into (-6, 3, 9) and is translated afterwards. The wider
    // tolerance is needed because neighbouring floats near 39 are already about 4e-6 apart.
    expectNear(transform.getPoint(1.0f), Vector3(10.0f - 6.0f, 20.0f + 3.0f, 39.0f), 1e-5f);
    // All-zero scale: every point lands on the translation.
    transform.scale.setComponents({0.0f, 0.0f, 0.0f, 2.0f});
    for (float t : {-5.0f, 0.0f, 7.0f})
        EXPECT_EQ(transform.getPoint(t), Vector3(10.0f, 20.0f, 30.0f));
}

TEST(SplineCache, InterpolatesSamplesAndHoldsTheEnds) {
    CountingSpiral spiral;
    SplineSpiral reference;
    SplineCache cache;
    cache.start.setValue(0.0f);
    cache.length.setValue(1.0f);
    cache.resolution.setValue(10);
    cache.addInput(&spiral);
    // Samples lie 0.1 apart, so 0.35 is halfway between two of them. The expected value is the
    // chord's midpoint, about 0.001 away in z from the spiral itself, which tells interpolation
    // apart from direct sampling.
    Vector3 mid = (reference.getPoint(0.3f) + reference.getPoint(0.4f)) * 0.5f;
    expectNear(cache.getPoint(0.35f), mid);
    for (float t : {1.0f, 1.5f, 100.0f})
        expectNear(cache.getPoint(t), reference.getPoint(1.0f));
    // Infinity and NaN cannot be turned into a sample index, so they need handling before any
    // conversion; NaN is expected to hold the start.
    for (float t :
         {-0.01f, -7.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        expectNear(cache.getPoint(t), reference.getPoint(0.0f));
    expectNear(cache.getPoint(0.35f), mid);
    // Each sample was taken from the input once, on first use.
    EXPECT_EQ(spiral.calls, 4);
    EXPECT_EQ(cache.computedSampleCount(), 4);
}

TEST(SplineCache, KeepsSamplesUntilAVersionChanges) {
    SplineLine line;
    SplineCache cache;
    cache.resolution.setValue(4);
    cache.addInput(&line);
    line.direction.setComponents({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(cache.getPoint(0.5f), Vector3(0.5f, 0.0f, 0.0f));
    const int32_t filled = cache.computedSampleCount();
    // Invalidated from elsewhere (a time change) with nothing changed: kept.
    cache.invalidate();
    // Old samples are only dropped during sampling, so without this call the count would stay the
    // same whatever invalidate() did.
    cache.getPoint(0.5f);
    EXPECT_EQ(cache.computedSampleCount(), filled);
    // The input changed: the old samples are gone and the new line shows.
    line.direction.setComponents({0.0f, 2.0f, 0.0f});
    // Changing the input does not empty the cache by itself; that waits for the next getPoint.
    EXPECT_EQ(cache.computedSampleCount(), filled);
    EXPECT_EQ(cache.getPoint(0.5f), Vector3(0.0f, 1.0f, 0.0f));
    // A setting changed: likewise.
    cache.start.setValue(1.0f);
    EXPECT_EQ(cache.getPoint(1.5f), Vector3(0.0f, 3.0f, 0.0f));
    // Only the two samples needed for t = 1.5 are present, which shows that the store was emptied
    // and not added to.
    EXPECT_EQ(cache.computedSampleCount(), 2);
}

// The spiral never passes through the origin, so a zero result cannot have come from sampling it.
TEST(SplineCache, DegenerateSettingsGiveTheOrigin) {
    SplineSpiral spiral;
    struct Case {
        float length;
        int32_t resolution;
    } cases[] = {{0.0005f, 10}, {-1.0f, 10}, {1.0f, 0}, {1.0f, -3}};
    for (auto c : cases) {
        // A new cache for each case keeps samples of one setting from reaching the next.
        SplineCache cache;
        cache.length.setValue(c.length);
        cache.resolution.setValue(c.resolution);
        cache.addInput(&spiral);
        for (float t : {-1.0f, 0.0f, 0.5f, 2.0f})
            EXPECT_EQ(cache.getPoint(t), Vector3()) << c.length << " " << c.resolution;
    }
    SplineCache unwired;
    EXPECT_EQ(unwired.getPoint(0.5f), Vector3());
}

// The parameter counts in points: t = 1.5 lies halfway between points 1 and 2. The shortest array
// has four values, so t = 3 is the end and the extra y and z values are not used.
TEST(SplineFromArray, PolylineOverTheShortestArray) {
    FixedArray xs({0, 1, 2, 3}), ys({10, 11, 12, 13, 14}), zs({-1, -2, -3, -4, -5, -6});
    SplineFromArray spline;
    EXPECT_EQ(spline.getPoint(0.0f), Vector3());
    spline.addInput(&xs);
    spline.addInput(&ys);
    spline.addInput(&zs);
    EXPECT_EQ(spline.getPoint(10.0f), Vector3(3, 13, -4));
    EXPECT_EQ(spline.getPoint(3.0f), Vector3(3, 13, -4));
    EXPECT_EQ(spline.getPoint(-0.5f), Vector3(0, 10, -1));
    // This magnitude does not fit in an int, so t must be clamped before it becomes an index;
    // converting first would be undefined behaviour.
    EXPECT_EQ(spline.getPoint(-1e30f), Vector3(0, 10, -1));
    EXPECT_EQ(spline.getPoint(1e30f), Vector3(3, 13, -4));
    EXPECT_EQ(spline.getPoint(1.5f), Vector3(1.5f, 11.5f, -2.5f));
    EXPECT_EQ(spline.getPoint(std::numeric_limits<float>::quiet_NaN()), Vector3(0, 10, -1));
}

TEST(SplineFromArray, OnePointEmptyArraysAndWrongWiring) {
    FixedArray one({5}), empty({});
    SplineFromArray single;
    for (int k = 0; k < 3; ++k)
        single.addInput(&one);
    for (float t : {-0.5f, 0.0f, 0.5f, 4.0f})
        EXPECT_EQ(single.getPoint(t), Vector3(5, 5, 5)) << t;

    SplineFromArray withEmpty;
    withEmpty.addInput(&one);
    withEmpty.addInput(&empty);
    withEmpty.addInput(&one);
    // The shortest array has length 0, so there is no point to hold, although the other two inputs
    // have one.
    EXPECT_EQ(withEmpty.getPoint(0.0f), Vector3());

    SplineSpiral notAnArray;
    SplineFromArray wrong;
    wrong.addInput(&one);
    wrong.addInput(&notAnArray);
    wrong.addInput(&one);
    // One input that is not an array spoils the whole result; the valid axes are not used on their
    // own.
    EXPECT_EQ(wrong.getPoint(0.0f), Vector3());
}

namespace {

// The Cox-de Boor recursion written out directly, as a reference.
double referenceBasis(const std::vector<float>& knot, int i, int k, double t) {
    // The interval is half open, so a t exactly on a knot belongs to one span only and is not
    // counted twice.
    if (k == 0) return knot[i] <= t && t < knot[i + 1] ? 1.0 : 0.0;
    // k is the order minus one. The first term rises over its span and the second falls: with
    // knots 0, 1, 2, i = 0, k = 1 and t = 0.25 the result is 0.25 + 0. Knots must be distinct, or
    // the divisors become zero. The casts keep the subtraction in double.
    return referenceBasis(knot, i, k - 1, t) * (t - knot[i]) / (static_cast<double>(knot[i + k]) - knot[i]) +
           referenceBasis(knot, i + 1, k - 1, t) * (knot[i + k + 1] - t) /
               (static_cast<double>(knot[i + k + 1]) - knot[i + 1]);
}

} // namespace

TEST(SplineNoise, ControlPointsStepAlongTheDirectionWithJitter) {
    SplineNoise noise;
    noise.direction.setComponents({0.0f, 3.0f, 0.0f}); // normalised to (0, 1, 0)
    noise.step.setValue(2.0f);
    noise.amplitude.setComponents({1.0f, 0.5f, 0.25f});
    noise.seed.setValue(7);
    noise.pointCount.setValue(5);
    // The points are read directly here, without a getPoint that would bring them up to date, so
    // update() has to build them first.
    noise.update();
    const auto& points = noise.controlPoints();
    // ASSERT stops the test here, because the loop below would otherwise index past the end.
    ASSERT_EQ(points.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        // Seeds advance by 20000 per point and 10000 per axis, so the z seed of one point is also
        // the x seed of the next. Changing either stride changes the curve for a given seed.
        int32_t s = 7 + 20000 * j;
        // Folds the noise with 2|n| - 1, so 0.25 and -0.25 both give -0.5.
        float jx = 2.0f * std::fabs(noise1(s, 0)) - 1.0f;
        float jy = 2.0f * std::fabs(noise1(s + 10000, 0)) - 1.0f;
        float jz = 2.0f * std::fabs(noise1(s + 20000, 0)) - 1.0f;
        EXPECT_EQ(points[j], Vector3(jx * 1.0f, 2.0f * j + jy * 0.5f, jz * 0.25f)) << j;
    }
}

// Point j holds from 2.5 + j up to, but not including, 3.5 + j. With six points the curve ends at
// 8.5, where the origin is expected again.
TEST(SplineNoise, OrderOneIsPiecewiseConstant) {
    SplineNoise noise;
    noise.order.setValue(1);
    noise.knotOffset.setValue(2.5f);
    noise.pointCount.setValue(6);
    noise.update();
    const auto points = noise.controlPoints();
    for (int j = 0; j < 6; ++j)
        for (float f : {0.0f, 0.5f, 0.99f})
            EXPECT_EQ(noise.getPoint(2.5f + j + f), points[j]) << j << " " << f;
    EXPECT_EQ(noise.getPoint(2.4f), Vector3());
    EXPECT_EQ(noise.getPoint(8.5f), Vector3());
}

TEST(SplineNoise, MatchesTheRecursiveBasis) {
    for (int order : {2, 4, 6}) {
        SplineNoise noise;
        noise.order.setValue(order);
        noise.knotOffset.setValue(-1.25f);
        noise.pointCount.setValue(9);
        noise.seed.setValue(123);
        noise.update();
        const auto points = noise.controlPoints();
        std::vector<float> knots;
        for (int i = 0; i < 9 + 2 * order; ++i)
            knots.push_back(static_cast<float>(i) - 1.25f);
        // Starts before the first knot at -1.25, so stretches where the expected sum is the origin
        // are compared too.
        for (float t = -3.0f; t < 12.0f; t += 0.173f) {
            Vector3 expected;
            double weights = 0;
            for (int i = 0; i < 9; ++i) {
                double b = referenceBasis(knots, i, order - 1, t);
                weights += b;
                // Each weight is narrowed to float before multiplying, and points are added in
                // rising index order. Float sums depend on both, so changing either can shift the
                // last digits.
                expected += points[i] * static_cast<float>(b);
            }
            EXPECT_EQ(noise.getPoint(t), expected) << "order " << order << " t " << t;
            // Inside offset + order - 1 .. offset + count the weights sum to 1.
            if (t >= -1.25f + order - 1 && t < -1.25f + 9) {
                EXPECT_NEAR(weights, 1.0, 1e-12) << t;
            }
        }
    }
}

TEST(SplineNoise, OrderBelowOneHasNoBasis) {
    SplineNoise noise;
    for (int32_t order : {0, -2}) {
        noise.order.setValue(order);
        EXPECT_EQ(noise.getPoint(1.0f), Vector3()) << order;
    }
    noise.order.setValue(3);
    noise.pointCount.setValue(0);
    EXPECT_EQ(noise.getPoint(1.0f), Vector3());
}

namespace {

// Takes the request by value, so setting its stream leaves the caller's copy unchanged. The buffer
// and size are only dependable once the stream is closed, so fclose comes before the string is
// built; the buffer then belongs to the caller and must be freed.
std::string evalToString(Operator& op, EvalRequest request, EvalResult* result) {
    char* buffer = nullptr;
    size_t size = 0;
    request.out = open_memstream(&buffer, &size);
    *result = evalSpline(op, request);
    std::fclose(request.out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace

TEST(SplineEval, PrintsSampledPoints) {
    Line line;
    EvalRequest request;
    request.sampleFrom = 0.0f;
    request.sampleTo = 1.0f;
    request.sampleCount = 3;
    EvalResult result;
    // Both ends are included: three samples from 0 to 1 fall at 0, 0.5 and 1.
    EXPECT_EQ(evalToString(line, request, &result), "0 0 0\n0.5 1 1.5\n1 2 3\n");
    EXPECT_EQ(result, EvalResult::Done);

    request.sampleCount = 1;
    // A single sample sits at sampleFrom; spacing over count - 1 intervals would divide by zero.
    // The value 0.1 has no exact float, so the text shows the nine significant digits needed to
    // read a float back unchanged.
    request.sampleFrom = 0.1f;
    EXPECT_EQ(evalToString(line, request, &result), "0.100000001 0.200000003 0.300000012\n");

    request.sampleCount = 0;
    EXPECT_EQ(evalToString(line, request, &result), "");
    EXPECT_EQ(result, EvalResult::Failed);

    FloatOperator notASpline;
    // Restores a valid count, so the result reflects the operator's type and not the failure of
    // the previous case.
    request.sampleCount = 3;
    evalToString(notASpline, request, &result);
    EXPECT_EQ(result, EvalResult::NotMine);
}
