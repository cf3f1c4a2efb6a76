#pragma once
// fxPS2Blur: separable blur with a glow: a horizontal pass into an
// intermediate target, then a vertical pass into the own target. Each pass
// outputs offset + glowFactor x (its 19-tap weighted sum), so the result is
// offset + glow x (offset + glow x blur). Draws again on every update.

#include "Operators/Render/EffectOperator.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class fxPS2Blur : public EffectOperator, public ShaderSources {
  public:
    // Both passes switch on the vendor (see vendorVariant).
    static const char* const kHorizontalShader;
    static const char* const kVerticalShader;

    ~fxPS2Blur() override;

    static constexpr int32_t kTypeId = 19;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"fxPS2Blur horizontal", {}, kHorizontalShader, true},
                {"fxPS2Blur vertical", {}, kVerticalShader, true}};
    }
    void renderEffect() override;

    FloatOperator& glowFactor = addParameter<FloatOperator>(0.0f);
    // The taps are 1 / divisions of the texture apart.
    IntOperator& divisions = addParameter<IntOperator>(0);
    FloatOperator& offset = addParameter<FloatOperator>(0.0f);

    // The horizontal pass's result; none before the first pass.
    FboTarget* intermediateTarget() const { return intermediate_; }

  private:
    FboTarget* intermediate_ = nullptr;
};

// 1 / divisions, the distance between taps in texture coordinates. A
// count of 0 would put every tap at infinity; it counts as 1.
float tapStep(int32_t divisions);

} // namespace lantern
