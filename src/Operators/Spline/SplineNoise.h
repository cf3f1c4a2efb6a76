#pragma once
// A random uniform B-spline: control points stepped along a direction and
// jittered by hash noise, blended with the Cox-de Boor basis of the given
// order over the knots 0, 1, 2, ... shifted by the knot offset.

#include <vector>

#include "Operators/Spline/SplineOperator.h"
#include "core/CompositeOperators.h"
#include "core/MemoryBudget.h"

namespace lantern {

class SplineNoise : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 88;
    IntOperator& order = addParameter<IntOperator>(4);
    FloatOperator& knotOffset = addParameter<FloatOperator>(0.0f);
    Vector3FloatOperator& direction =
        addParameter<Vector3FloatOperator>(std::array<float, 3>{1.0f, 0.0f, 0.0f});
    FloatOperator& step = addParameter<FloatOperator>(1.0f);
    Vector3FloatOperator& amplitude =
        addParameter<Vector3FloatOperator>(std::array<float, 3>{1.0f, 1.0f, 1.0f});
    IntOperator& seed = addParameter<IntOperator>(0);
    IntOperator& pointCount = addParameter<IntOperator>(16);

    int32_t typeId() const override { return kTypeId; }
    // Rebuilds the control points and knots.
    void update() override;
    // The curve is a proper blend (weights summing to 1) for t from
    // offset + order - 1 to offset + count; outside it falls towards the
    // origin. An order below 1 has no basis: the origin.
    Vector3 getPoint(float t) override;

    const std::vector<Vector3>& controlPoints() const { return points_; }

  private:
    // Fills basis_ with N(i, order - 1, t) for every control point i.
    void evaluateBasis(float t);

    int32_t order_ = 0;
    std::vector<Vector3> points_;
    std::vector<float> knots_;
    MemoryCharge charge_; // points and knots
    std::vector<double> basis_;
};

} // namespace lantern
