#pragma once
// fxResize: resamples its input to a fixed size with fixed-function
// texturing, so the input's own filters decide how.

#include "Operators/Render/EffectOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

class fxResize : public EffectOperator {
  public:
    static constexpr int32_t kTypeId = 20;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    // The size stored from the parameters at the last update.
    Vector2Int getSize() override { return {width, height}; }
    void renderEffect() override;

    IntOperator& widthParam = addParameter<IntOperator>(0);
    IntOperator& heightParam = addParameter<IntOperator>(0);
};

} // namespace lantern
