#pragma once
// Splines built from other splines: a sum, a moving average and a
// transformed copy.

#include "Operators/Spline/SplineOperator.h"
#include "core/CompositeOperators.h"
#include "math/Matrix4.h"

namespace lantern {

// The sum of every spline input at t; the origin without inputs.
class SplineAdd : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 84;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    Vector3 getPoint(float t) override;
};

// The mean of sampleCount points of its one input, spaced `spacing` apart
// and centred on t. The origin without exactly one spline input or with a
// count below 1.
class SplineSmooth : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 89;
    IntOperator& sampleCount = addParameter<IntOperator>(1);
    FloatOperator& spacing = addParameter<FloatOperator>(0.1f);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
    Vector3 getPoint(float t) override;

  private:
    int32_t count_ = 0;
    float spacing_ = 0;
    float inverseCount_ = 0;
};

// Its one input, sampled at parameterScale * t + parameterOffset and then
// scaled, rotated (x, then y, then z, radians) and translated. The w of the
// translation setting is the parameter offset, the w of the scale setting
// the parameter scale. The origin without exactly one spline input.
class SplineTransform : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 85;
    Vector4FloatOperator& translation = addParameter<Vector4FloatOperator>();
    Vector3FloatOperator& rotation = addParameter<Vector3FloatOperator>();
    Vector4FloatOperator& scale =
        addParameter<Vector4FloatOperator>(std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f});

    int32_t typeId() const override { return kTypeId; }
    void update() override;
    Vector3 getPoint(float t) override;

  private:
    Matrix4 matrix_;
    float parameterScale_ = 1;
    float parameterOffset_ = 0;
};

} // namespace lantern
