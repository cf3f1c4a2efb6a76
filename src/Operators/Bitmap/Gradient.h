#pragma once
// Gradient (type 57): a linear colour ramp from a start point to an end
// point, shaped by a level table, composited over input 0 (blendOver with
// divisor 256). Modes: 0 ramp, transparent beyond the ends; 1 the same
// folded so both ends are the end colour; 2 ramp clamped at the ends;
// 3 mirrored ramp repeating along the line.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class Gradient : public BitmapOperator {
  public:
    Gradient(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 57;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& mode = addParameter<IntOperator>();
    Vector2IntOperator& start = addParameter<Vector2IntOperator>(); // 1/256 of the size
    Vector2IntOperator& end = addParameter<Vector2IntOperator>();
    ColorOperator& startColor = addParameter<ColorOperator>();
    ColorOperator& level = addParameter<ColorOperator>();
    ColorOperator& endColor = addParameter<ColorOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
