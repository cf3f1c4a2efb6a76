#pragma once
// Radial (type 48): a colour ramp by distance from a centre, shaped by a
// level table, composited over input 0 (blendOver with divisor 255).
// Modes: 0 disc only; 1 ring outside the disc; 2 disc over the outer
// colour; 3 and others mirrored ramps repeating outward.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class Radial : public BitmapOperator {
  public:
    Radial(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 48;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& mode = addParameter<IntOperator>();
    Vector2IntOperator& center = addParameter<Vector2IntOperator>(); // 1/256 of the size
    IntOperator& radius = addParameter<IntOperator>();               // pixels
    ColorOperator& inner = addParameter<ColorOperator>();
    ColorOperator& level = addParameter<ColorOperator>();
    ColorOperator& outer = addParameter<ColorOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
