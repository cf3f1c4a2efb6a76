#pragma once
// ImageSize (type 45): rescales input 0 to the size its record names,
// nearest (filter 0) or bilinear (filter 1) in 16.16 fixed point; other
// filter values write nothing. Record: width int32, height int32, filter.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

class ImageSize : public BitmapOperator {
  public:
    ImageSize(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 45;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    void resize() override {}

    IntOperator& filter = addParameter<IntOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
