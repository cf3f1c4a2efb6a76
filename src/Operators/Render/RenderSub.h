#pragma once
// RenderSub: keeps image A and adds (A - B) x strength wherever that
// difference is longer than the threshold.

#include "Operators/Render/EffectOperator.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class RenderSub : public EffectOperator, public ShaderSources {
  public:
    // The whole shading of the effect; exposed for the program test.
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 25;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"RenderSub", {}, kFragmentShader, false}};
    }
    void renderEffect() override;

    FloatOperator& threshold = addParameter<FloatOperator>(0.0f);
    FloatOperator& strength = addParameter<FloatOperator>(0.0f);

  protected:
    int32_t inputsNeeded() const override { return 2; }
};

} // namespace lantern
