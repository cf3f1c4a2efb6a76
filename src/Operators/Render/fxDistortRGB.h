#pragma once
// fxDistortRGB: shifts each channel of the image on its own, by a sample
// of the distortion map taken in the channel's own column at the pixel's
// row. Draws again on every update.

#include "Operators/Render/EffectOperator.h"
#include "core/CompositeOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class fxDistortRGB : public EffectOperator, public ShaderSources {
  public:
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 28;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"fxDistortRGB", {}, kFragmentShader, false}};
    }
    void renderEffect() override;

    // Per channel (r, g, b, a): the map column it reads (wrapped into 0..1),
    Vector4FloatOperator& params1 = addParameter<Vector4FloatOperator>();
    // the horizontal shift per unit of the sample,
    Vector4FloatOperator& params2 = addParameter<Vector4FloatOperator>();
    // how much of the sample itself is added to the output,
    Vector4FloatOperator& params3 = addParameter<Vector4FloatOperator>();
    // and the vertical shift per unit of the sample.
    Vector4FloatOperator& params4 = addParameter<Vector4FloatOperator>();

  protected:
    int32_t inputsNeeded() const override { return 2; }
};

} // namespace lantern
