#pragma once
// fxDisplace2D: moves every pixel of the image by a polar offset read from
// a second image, the map: its red channel picks the distance and its green
// channel the direction. Draws again on every update.

#include "Operators/Render/EffectOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class fxDisplace2D : public EffectOperator, public ShaderSources {
  public:
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 106;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"fxDisplace2D", {}, kFragmentShader, false}};
    }
    void renderEffect() override;

    // (scale, offset) of the distance, in hundredths of the texture.
    Vector2FloatOperator& distance = addParameter<Vector2FloatOperator>();
    // (scale, offset) of the direction, in radians.
    Vector2FloatOperator& angle = addParameter<Vector2FloatOperator>();
    // Non-zero clamps both images at their edges; 0 repeats them.
    IntOperator& clamp = addParameter<IntOperator>(0);

  protected:
    int32_t inputsNeeded() const override { return 2; }
};

} // namespace lantern
