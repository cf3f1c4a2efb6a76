#pragma once
// CanvasSize (type 65): places input 0 on a canvas of the size its record
// names, aligned by the placements (0 right/bottom, 1 centre, 2 left/top),
// or tiles it. Record: width int32, height int32, then the parameters.
// Placements other than 0, 1, 2 put the image at the top left (destination
// and source offsets 0); the format leaves them open.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class CanvasSize : public BitmapOperator {
  public:
    CanvasSize(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 65;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    void resize() override {}

    IntOperator& horizontal = addParameter<IntOperator>();
    IntOperator& vertical = addParameter<IntOperator>();
    IntOperator& tile = addParameter<IntOperator>();
    ColorOperator& fill = addParameter<ColorOperator>();

  protected:
    void compute() override;
};

} // namespace lantern
