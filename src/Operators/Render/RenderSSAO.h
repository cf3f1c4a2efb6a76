#pragma once
// RenderSSAO: screen-space ambient occlusion from the depth of input 0.
// Each pass turns a kernel of eight vectors by a random vector from input
// 1 and counts the samples that lie behind the pixel; the output is grey,
// initSum plus the share of such samples, clamped to 0..1. Draws again on
// every update.

#include "Operators/Render/EffectOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class RenderSSAO : public EffectOperator, public ShaderSources {
  public:
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 93;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"RenderSSAO", {}, kFragmentShader, false}};
    }
    void renderEffect() override;

    // (near, far): the clip distances the depth of input 0 was drawn with.
    Vector2FloatOperator& clipRange = addParameter<Vector2FloatOperator>();
    IntOperator& passes = addParameter<IntOperator>(0);
    // The kernel's reach in pixels.
    FloatOperator& kernelScale = addParameter<FloatOperator>(0.0f);
    FloatOperator& initSum = addParameter<FloatOperator>(0.0f);

  protected:
    int32_t inputsNeeded() const override { return 2; }
};

} // namespace lantern
