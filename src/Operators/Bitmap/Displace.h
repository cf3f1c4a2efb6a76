#pragma once
// Displace (type 92): moves the pixels of input 0 by a map (input 1), either
// by offsets in the map's red and green channels (mode 0) or by the slopes
// of a height map in its red channel (other modes). Needs two inputs.
//
// A map of another size than the image is read at its own coordinates
// clamped to its edges; the format leaves that case open.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class Displace : public BitmapOperator {
  public:
    Displace(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 92;
    int32_t typeId() const override { return kTypeId; }

    Vector2IntOperator& strength = addParameter<Vector2IntOperator>();
    IntOperator& mode = addParameter<IntOperator>(); // 0 offsets, else height map
    IntOperator& wrap = addParameter<IntOperator>(); // 1: wrap around, else clamp

  protected:
    void compute() override;
};

} // namespace lantern
