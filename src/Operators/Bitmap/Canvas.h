#pragma once
// Canvas (type 18): a solid colour at the size its record names. The size
// comes from the file, not from inputs, and stays after invalidate.
// Record: width int32, height int32, then the fill colour.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

// Reads the width and height fields that Canvas, CanvasSize and ImageSize
// carry before their parameters. Sides above kMaxBitmapSide are a
// FormatError (BadCount); sides below 1 give an empty bitmap.
Vector2Int readBitmapSizeFields(ByteReader& reader);

class Canvas : public BitmapOperator {
  public:
    Canvas(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 18;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    void resize() override {}

    ColorOperator& fill = addParameter<ColorOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
