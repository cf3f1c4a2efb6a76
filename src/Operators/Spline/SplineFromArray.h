#pragma once
// A polyline through three float arrays holding x, y and z: t indexes the
// arrays directly, so the curve runs from t = 0 to t = n - 1 with n the
// shortest array's length, and holds its end points outside that range.

#include "Operators/Spline/SplineOperator.h"

namespace lantern {

class SplineFromArray : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 109;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    // The origin without exactly three array inputs or with an empty one.
    Vector3 getPoint(float t) override;
};

} // namespace lantern
