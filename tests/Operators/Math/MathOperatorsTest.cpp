#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include <cmath>
#include <memory>
#include <vector>

#include "ByteBuilder.h"
#include "Operators/Array/ArrayOperator.h"
#include "Operators/Math/Arithmetic.h"
#include "Operators/Math/Comparison.h"
#include "Operators/Math/NoiseOperators.h"
#include "Operators/Math/Pid.h"
#include "Operators/Math/Sum.h"
#include "core/ByteReader.h"
#include "core/ItemTable.h"
#include "math/Noise.h"

using namespace lantern;
using test::ByteBuilder;

namespace {

// Float sources wired as the inputs of one operator under test.
struct Sources {
    std::vector<std::unique_ptr<FloatOperator>> ops;

    FloatOperator& wire(Operator& target, float v) {
        ops.push_back(std::make_unique<FloatOperator>(v));
        target.addInput(ops.back().get());
        return *ops.back();
    }
    void wireAll(Operator& target, std::initializer_list<float> values) {
        for (float v : values)
            wire(target, v);
    }
};

template <typename Op> float evaluate(std::initializer_list<float> values) {
    Op op;
    Sources s;
    s.wireAll(op, values);
    return op.getValue();
}

} // namespace

TEST(Arithmetic, ResultsForInputCounts) {
    EXPECT_EQ(evaluate<Add>({}), 0.0f);
    EXPECT_EQ(evaluate<Add>({1.5f, 2.0f, -4.0f}), -0.5f);
    EXPECT_EQ(evaluate<Sub>({5.0f, 3.0f}), 2.0f);
    EXPECT_EQ(evaluate<Sub>({5.0f}), 0.0f);
    EXPECT_EQ(evaluate<Sub>({5.0f, 3.0f, 1.0f}), 0.0f);
    EXPECT_EQ(evaluate<Multiply>({2.0f, 3.0f, 4.0f}), 24.0f);
    EXPECT_EQ(evaluate<Div>({6.0f, 4.0f}), 1.5f);
    EXPECT_EQ(evaluate<Div>({5.0f, 0.0f}), 5.0f); // divides by 1
    EXPECT_EQ(evaluate<Div>({5.0f}), 0.0f);
    EXPECT_EQ(evaluate<Mod>({5.0f, 0.0f}), 0.0f);   // remainder of 5 / 1
    EXPECT_EQ(evaluate<Mod>({-7.0f, 3.0f}), -1.0f); // sign of the dividend
    EXPECT_EQ(evaluate<Mod>({7.5f, -2.0f}), 1.5f);
}

TEST(Arithmetic, MultiplyKeepsItsValueWithFewerThanTwoInputs) {
    EXPECT_EQ(evaluate<Multiply>({7.0f}), 0.0f); // never computed: still 0, not 7

    Multiply m;
    Sources s;
    FloatOperator& a = s.wire(m, 2.0f);
    s.wire(m, 5.0f);
    EXPECT_EQ(m.getValue(), 10.0f);
    // Losing an input would need rewiring; a wrong-class input takes the same path.
    StringOperator text;
    m.addInput(&text);
    a.setValue(3.0f);
    EXPECT_EQ(m.getValue(), 10.0f);
}

TEST(Arithmetic, InputChangesPropagate) {
    Add add;
    Sources s;
    FloatOperator& a = s.wire(add, 1.0f);
    s.wire(add, 2.0f);
    EXPECT_EQ(add.getValue(), 3.0f);
    EXPECT_FALSE(add.isDirty());
    a.setValue(10.0f);
    EXPECT_TRUE(add.isDirty());
    EXPECT_EQ(add.getValue(), 12.0f);
}

TEST(Arithmetic, WrongClassInputsAreIgnoredOrFailTheCount) {
    StringOperator text;
    Add add;
    Sources s;
    s.wire(add, 2.0f);
    add.addInput(&text);
    EXPECT_EQ(add.getValue(), 2.0f);

    Sub sub;
    s.wire(sub, 2.0f);
    sub.addInput(&text);
    EXPECT_EQ(sub.getValue(), 0.0f);
}

TEST(Clamp, BoundsAndMissingInput) {
    struct Case {
        float lower, upper;
        std::vector<float> in;
        float expected;
    } cases[] = {
        {0, 1, {}, 0}, // no input: the lower bound
        {-2, 1, {}, -2}, {0, 1, {0.25f}, 0.25f},  {0, 1, {3}, 1},
        {0, 1, {-3}, 0}, {5, 1, {3}, 5},          // lower above upper: lower wins
        {5, 1, {0}, 5},  {0, 1, {0.5f, 0.5f}, 0}, // two inputs: the lower bound
    };
    for (const auto& c : cases) {
        Clamp op;
        op.lower.setValue(c.lower);
        op.upper.setValue(c.upper);
        Sources s;
        for (float v : c.in)
            s.wire(op, v);
        EXPECT_EQ(op.getValue(), c.expected) << c.lower << " " << c.upper;
    }
}

TEST(MathCompare, ModesWithTolerance) {
    struct Case {
        int mode;
        float a, b, expected;
    } cases[] = {
        {2, 1.0f, 1.0005f, 1},
        {2, 1.0f, 1.002f, 0},
        {2, 1.0f, 0.9995f, 1},
        {0, 1.0f, 1.002f, 1},
        {0, 1.0f, 1.0005f, 0},
        {0, 1.0f, 0.5f, 0},
        {1, 1.0f, 1.002f, 1},
        {1, 1.0f, 1.0005f, 1},
        {1, 1.0f, 0.5f, 0},
        {3, 1.0f, 1.002f, 0},
        {3, 1.0f, 1.0005f, 1},
        {3, 1.0f, 0.5f, 1},
        {4, 1.0f, 1.002f, 0},
        {4, 1.0f, 1.0005f, 0},
        {4, 1.0f, 0.5f, 1},
        {5, 1.0f, 2.0f, 0},
        {-1, 1.0f, 1.0f, 0},
        // 1 + tolerance rounds up in float; the sum in double stays below b.
        {0, 1.0f, 1.00100005f, 1},
    };
    for (const auto& c : cases) {
        MathCompare op;
        op.mode.setValue(c.mode);
        Sources s;
        s.wireAll(op, {c.a, c.b});
        EXPECT_EQ(op.getValue(), c.expected) << "mode " << c.mode << " a " << c.a << " b " << c.b;
    }
    MathCompare lone;
    Sources s;
    s.wire(lone, 1.0f);
    lone.mode.setValue(3);
    EXPECT_EQ(lone.getValue(), 0.0f);
}

TEST(MathMap, MapsLinearlyAndKeepsValueWithoutOneInput) {
    MathMap op;
    op.inputRange.setComponents({0.0f, 10.0f});
    op.outputRange.setComponents({100.0f, 200.0f});
    Sources s;
    FloatOperator& x = s.wire(op, 5.0f);
    EXPECT_EQ(op.getValue(), 150.0f);
    x.setValue(-10.0f);
    EXPECT_EQ(op.getValue(), 0.0f); // no clamping
    s.wire(op, 1.0f);
    x.setValue(5.0f);
    EXPECT_EQ(op.getValue(), 0.0f); // two inputs: unchanged
}

TEST(Threshold, StrictlyAboveGivesOne) {
    Threshold op;
    op.threshold.setValue(0.5f);
    EXPECT_EQ(op.getValue(), 0.0f); // no input: unchanged
    Sources s;
    FloatOperator& x = s.wire(op, 0.75f);
    op.invalidate(); // wiring alone does not invalidate
    EXPECT_EQ(op.getValue(), 1.0f);
    x.setValue(0.5f);
    EXPECT_EQ(op.getValue(), 0.0f);
    x.setValue(0.25f);
    EXPECT_EQ(op.getValue(), 0.0f);
}

namespace {

// An array whose elements are 1, 2, 3, ... produced by its own update.
struct RampArray : ArrayOperator {
    explicit RampArray(int32_t n) : n_(n) {}
    void update() override {
        if (!dirty) return;
        array_.resize(n_);
        for (int32_t i = 0; i < n_; ++i)
            array_[i] = static_cast<float>(i + 1);
        clearDirty();
    }
    void resize() override {}
    int32_t n_;
};

} // namespace

TEST(Sum, ClipsTheRangeToTheArray) {
    struct Case {
        int32_t first, end;
        float expected;
    } cases[] = {
        {-5, 1000, 512.0f * 513.0f / 2.0f}, // everything
        {2, 4, 3.0f + 4.0f},
        {510, 600, 511.0f + 512.0f},
        {4, 4, 0.0f},
        {9, 3, 0.0f},
    };
    for (const auto& c : cases) {
        RampArray array(512);
        Sum sum;
        sum.indexRange.setComponents({c.first, c.end});
        sum.addInput(&array);
        EXPECT_EQ(sum.getValue(), c.expected) << c.first << ".." << c.end;
        EXPECT_FALSE(array.isDirty()); // the array was pulled
    }
}

TEST(Sum, KeepsItsValueWithoutOneArrayInput) {
    RampArray array(4);
    Sum sum;
    sum.addInput(&array);
    EXPECT_EQ(sum.getValue(), 10.0f);
    FloatOperator notAnArray(3.0f);
    sum.addInput(&notAnArray);
    sum.invalidate();
    EXPECT_EQ(sum.getValue(), 10.0f);

    Sum wrongClass;
    wrongClass.addInput(&notAnArray);
    EXPECT_EQ(wrongClass.getValue(), 0.0f);
}

TEST(Noise, StepsOnTheTruncatedInput) {
    Noise op;
    op.outputRange.setComponents({-2.0f, 6.0f});
    op.seed.setValue(17);
    Sources s;
    FloatOperator& t = s.wire(op, 2.3f);
    float at23 = op.getValue();
    t.setValue(2.9f);
    EXPECT_EQ(op.getValue(), at23);
    double h = noise1(17, 2);
    EXPECT_EQ(at23, static_cast<float>(-2.0 + 8.0 * (h * 0.5 + 0.5)));
    t.setValue(-0.5f);
    float atMinusHalf = op.getValue();
    t.setValue(0.5f);
    EXPECT_EQ(op.getValue(), atMinusHalf); // both truncate to 0
    t.setValue(3.0f);
    EXPECT_NE(op.getValue(), at23);
    // Far outside the int range the step saturates instead of misbehaving.
    t.setValue(1e20f);
    float huge = op.getValue();
    EXPECT_GE(huge, -2.0f);
    EXPECT_LE(huge, 6.0f);
}

TEST(PerlinNoise1D, NoOctavesGivesTheMiddleOfTheRange) {
    PerlinNoise1D op;
    op.octaves.setValue(0);
    op.low.setValue(2.0f);
    op.high.setValue(4.0f);
    Sources s;
    s.wire(op, 1.7f);
    EXPECT_EQ(op.getValue(), 3.0f);
}

TEST(PerlinNoise1D, OneOctaveInterpolatesTheLattice) {
    PerlinNoise1D op;
    op.octaves.setValue(1);
    op.seed.setValue(5);
    op.frequency.setValue(0.5f);
    op.low.setValue(0.0f);
    op.high.setValue(2.0f);
    Sources s;
    FloatOperator& t = s.wire(op, 6.0f); // x = 3
    EXPECT_FLOAT_EQ(op.getValue(), noise1(5, 3) + 1.0f);
    t.setValue(7.0f); // x = 3.5: halfway between lattice points 3 and 4
    EXPECT_FLOAT_EQ(op.getValue(), (noise1(5, 3) + noise1(5, 4)) * 0.5f + 1.0f);
    t.setValue(-1.0f); // x = -0.5: between -1 and 0
    EXPECT_FLOAT_EQ(op.getValue(), (noise1(5, -1) + noise1(5, 0)) * 0.5f + 1.0f);
}

TEST(PerlinNoise1D, OctavesStayInsideTheRange) {
    PerlinNoise1D op;
    op.persistence.setValue(255);
    op.octaves.setValue(6);
    op.frequency.setValue(3.7f);
    op.low.setValue(-1.0f);
    op.high.setValue(1.0f);
    Sources s;
    FloatOperator& t = s.wire(op, 0.0f);
    float lowest = 1, highest = -1;
    for (int i = 0; i < 2000; ++i) {
        t.setValue(i * 0.013f - 10.0f);
        float v = op.getValue();
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_LT(lowest, -0.2f); // it does move
    EXPECT_GT(highest, 0.2f);
}

TEST(PerlinNoise1D, OctavesPastTheFrequencyOverflowAreNotSummed) {
    // Past 1024 octaves the frequency is infinite; a file asking for two
    // billion gets the 1024 that can matter, not a frame that never ends.
    PerlinNoise1D capped, asked;
    capped.octaves.setValue(1024);
    asked.octaves.setValue(std::numeric_limits<int32_t>::max());
    for (PerlinNoise1D* op : {&capped, &asked}) {
        op->persistence.setValue(128);
        op->frequency.setValue(0.25f);
    }
    Sources s;
    s.wire(capped, 0.75f);
    s.wire(asked, 0.75f);
    EXPECT_EQ(std::bit_cast<uint32_t>(asked.getValue()), std::bit_cast<uint32_t>(capped.getValue()));
}

TEST(Pid, StepsOnlyWhenTheTimeBaseMoves) {
    Pid pid;
    pid.proportional.setValue(0.5f);
    pid.integral.setValue(0.25f);
    pid.derivative.setValue(0.125f);
    Sources s;
    FloatOperator& target = s.wire(pid, 10.0f);
    FloatOperator& time = s.wire(pid, 1.0f);
    // e = 10, dt = 1: 0.5*10 + 0.25*10*1 + 0.125*(10 - 0 + 0)/1
    EXPECT_EQ(pid.getValue(), 8.75f);
    // The same time again: nothing moves, even with a new target.
    target.setValue(20.0f);
    EXPECT_EQ(pid.getValue(), 8.75f);
    // e = 11.25, dt = 1, e1 = 10, e2 = 0.
    time.setValue(2.0f);
    double e = 11.25;
    double expected = 8.75 + 0.5 * e + 0.25 * e + 0.125 * (e - 2 * 10.0 + 0.0);
    EXPECT_EQ(pid.getValue(), static_cast<float>(expected));
}

TEST(Pid, ResetsWithoutTwoInputs) {
    Pid pid;
    Sources s;
    s.wire(pid, 4.0f);
    EXPECT_EQ(pid.getValue(), 0.0f);
    FloatOperator& time = s.wire(pid, 1.0f);
    pid.invalidate();                // wiring alone does not invalidate
    EXPECT_EQ(pid.getValue(), 4.0f); // P = 1 reaches the target in one step
    s.wire(pid, 0.0f);
    time.setValue(2.0f);
    EXPECT_EQ(pid.getValue(), 0.0f);
    // Back to two inputs with the time base at 1 again: the remembered time
    // was reset to 0, so this is a step (it would not be without the reset).
    pid.inputs.removeAt(2);
    time.setValue(1.0f);
    EXPECT_EQ(pid.getValue(), 4.0f);
}

TEST(MathOperator, RecordHoldsOnlyTheParameters) {
    // Clamp: lower constant, upper connected to item 7.
    ByteBuilder b;
    b.u8(0).f32(-1.0f).u8(2).i32(7);
    ByteReader r(b.span());
    Clamp op;
    op.readParameters(r);
    EXPECT_EQ(r.offset(), b.size());
    FloatOperator source(0.25f);
    ItemTable items;
    items.set(7, &source);
    op.link(items);
    EXPECT_TRUE(op.inputs.empty()); // the connection went to the parameter
    Sources s;
    s.wire(op, 3.0f);
    EXPECT_EQ(op.getValue(), 0.25f);

    ByteBuilder none;
    none.u8(0).f32(9.0f);
    ByteReader r2(none.span());
    Add add;
    add.readParameters(r2);
    EXPECT_EQ(r2.offset(), 0u); // no value record
    EXPECT_EQ(add.getValue(), 0.0f);
}
