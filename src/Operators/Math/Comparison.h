#pragma once
// Operators that compare, clamp or remap one value against settings.

#include "Operators/Math/MathOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

// The input limited to [lower, upper]; the lower bound without an input.
// When lower > upper the lower bound wins.
class Clamp : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 78;
    FloatOperator& lower = addParameter<FloatOperator>(0.0f);
    FloatOperator& upper = addParameter<FloatOperator>(1.0f);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// 1 or 0 from comparing a = in0 with b = in1 within the comparison
// tolerance. Modes: 0 a < b, 1 a <= b, 2 a == b, 3 a >= b, 4 a > b.
class MathCompare : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 103;
    IntOperator& mode = addParameter<IntOperator>(0);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// Linear map of the input from one range onto another (no clamping).
class MathMap : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 97;
    Vector2FloatOperator& inputRange = addParameter<Vector2FloatOperator>(std::array<float, 2>{0.0f, 1.0f});
    Vector2FloatOperator& outputRange = addParameter<Vector2FloatOperator>(std::array<float, 2>{0.0f, 1.0f});

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// 1 when the input is above the threshold, else 0.
class Threshold : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 105;
    FloatOperator& threshold = addParameter<FloatOperator>(0.5f);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// The comparison behind MathCompare, exposed for its tests: 1 or 0, and
// 0 for an unknown mode.
float compareWithTolerance(int32_t mode, float a, float b);

} // namespace lantern
