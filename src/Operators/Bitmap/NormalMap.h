#pragma once
// NormalMap (type 53): normals from the slopes of a height map (the red
// channel of input 0); the height itself goes to alpha. Neighbour indices
// wrap modulo (size - 1), so the last column and row repeat the first.
// On a bitmap narrower or lower than 2 pixels the neighbours along that
// side are the pixel itself (no slope): the format leaves that case open.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

class NormalMap : public BitmapOperator {
  public:
    NormalMap(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 53;
    int32_t typeId() const override { return kTypeId; }

    FloatOperator& strength = addParameter<FloatOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
