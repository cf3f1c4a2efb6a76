#pragma once
// AdjustLevel2D (type 58): per-channel levels with a gamma curve. Each
// channel maps its input range to 0..255, through the level table, to its
// output range. Needs input 0.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class AdjustLevel2D : public BitmapOperator {
  public:
    AdjustLevel2D(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 58;
    int32_t typeId() const override { return kTypeId; }

    ColorOperator& inLow = addParameter<ColorOperator>();
    ColorOperator& inHigh = addParameter<ColorOperator>();
    ColorOperator& level = addParameter<ColorOperator>();
    ColorOperator& outLow = addParameter<ColorOperator>();
    ColorOperator& outHigh = addParameter<ColorOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
