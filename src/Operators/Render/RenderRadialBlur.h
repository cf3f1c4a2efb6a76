#pragma once
// RenderRadialBlur: zoom blur toward a centre. The taps lie on the line
// from the centre through each pixel, spaced in proportion to the pixel's
// distance from the centre, so the centre itself stays sharp. Draws again
// on every update.

#include "Operators/Render/EffectOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class RenderRadialBlur : public EffectOperator, public ShaderSources {
  public:
    // Switches on the vendor (see vendorVariant).
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 62;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"RenderRadialBlur", {}, kFragmentShader, true}};
    }
    void renderEffect() override;

    FloatOperator& glowFactor = addParameter<FloatOperator>(0.0f);
    FloatOperator& offset = addParameter<FloatOperator>(0.0f);
    IntOperator& divisions = addParameter<IntOperator>(0);
    // In texture coordinates.
    Vector2FloatOperator& center = addParameter<Vector2FloatOperator>();
    FloatOperator& scale = addParameter<FloatOperator>(0.0f);
    // Moves every tap outward by this many tap distances.
    FloatOperator& bias = addParameter<FloatOperator>(0.0f);
};

} // namespace lantern
