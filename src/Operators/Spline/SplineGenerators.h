#pragma once
// Splines computed from their settings alone. Line and ramp read their
// parameters inside getPoint, so they follow parameter changes without an
// update.

#include "Operators/Spline/SplineOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

// origin + direction * t.
class SplineLine : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 87;
    Vector3FloatOperator& origin = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& direction =
        addParameter<Vector3FloatOperator>(std::array<float, 3>{1.0f, 0.0f, 0.0f});

    int32_t typeId() const override { return kTypeId; }
    Vector3 getPoint(float t) override;
};

// Holds point a up to time a, moves linearly to point b by time b, then
// holds point b. The two keys may be given in either order.
class SplineRamp : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 115;
    FloatOperator& timeA = addParameter<FloatOperator>(0.0f);
    Vector3FloatOperator& pointA = addParameter<Vector3FloatOperator>();
    FloatOperator& timeB = addParameter<FloatOperator>(1.0f);
    Vector3FloatOperator& pointB = addParameter<Vector3FloatOperator>(std::array<float, 3>{1.0f, 1.0f, 1.0f});

    int32_t typeId() const override { return kTypeId; }
    Vector3 getPoint(float t) override;
};

// A unit-radius helix around the y axis: (sin t, t, cos t).
class SplineSpiral : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 86;
    int32_t typeId() const override { return kTypeId; }
    Vector3 getPoint(float t) override;
};

} // namespace lantern
