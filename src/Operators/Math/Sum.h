#pragma once
// Sum over a slice of a float array, e.g. the energy of a band of the
// audio spectrum.

#include "Operators/Math/MathOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

// Adds elements first .. end-1 of its one array input; the range is
// clipped to the array. Keeps its value without exactly one array input.
class Sum : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 73;
    Vector2IntOperator& indexRange = addParameter<Vector2IntOperator>(std::array<int32_t, 2>{0, 512});

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

} // namespace lantern
