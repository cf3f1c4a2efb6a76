#pragma once
// Merge (type 56): layer blending. Input 0 is the base; every further input
// is placed centred (plus an offset) and blended over the result with one of
// fifteen colour functions and seven alpha rules.
//
// The weights Wr and Wl are state: alpha rules 1 and 6 leave them as the
// previous pixel set them, which the normal colour function then uses. They
// start at 0 on construction, which settles the one case the format leaves
// open (normal colour under alpha rule 1 before any pixel set them).

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class Merge : public BitmapOperator {
  public:
    Merge(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 56;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& colorMode = addParameter<IntOperator>(); // 0..14
    IntOperator& alphaMode = addParameter<IntOperator>(); // 0..6
    IntOperator& clamp = addParameter<IntOperator>();     // non-zero: clamp to 0..255, else keep the low byte
    ColorOperator& firstConstant = addParameter<ColorOperator>();
    ColorOperator& secondConstant = addParameter<ColorOperator>();
    Vector2IntOperator& offset = addParameter<Vector2IntOperator>(); // pixels

    struct Weights {
        int32_t result = 0; // Wr
        int32_t layer = 0;  // Wl
    };
    const Weights& weights() const { return weights_; }

  protected:
    void compute() override;

  private:
    int32_t colorFunction_ = 0;
    int32_t alphaFunction_ = 0;
    Weights weights_;
};

} // namespace lantern
