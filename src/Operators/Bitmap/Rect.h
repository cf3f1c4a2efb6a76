#pragma once
// Rect (type 41): a filled rectangle, composited over input 0 when there is
// one (blendOver with divisor 256), else on transparent black.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class Rect : public BitmapOperator {
  public:
    Rect(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 41;
    int32_t typeId() const override { return kTypeId; }

    Vector2IntOperator& position = addParameter<Vector2IntOperator>(); // 1/256 of the size
    Vector2IntOperator& size = addParameter<Vector2IntOperator>();     // 1/256 of the size
    ColorOperator& color = addParameter<ColorOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
