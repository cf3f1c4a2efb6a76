#pragma once
// DepthOfField: mixes the sharp scene (input 0, with depth) and a blurred
// version of it (input 1) by each pixel's distance from the focus plane:
// sharp at the focus distance, fully blurred from focus distance + range
// on (and likewise in front). Draws again on every update.

#include "Operators/Render/EffectOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class DepthOfField : public EffectOperator, public ShaderSources {
  public:
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 29;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"DepthOfField", {}, kFragmentShader, false}};
    }
    void renderEffect() override;

    FloatOperator& focusDistance = addParameter<FloatOperator>(0.0f);
    FloatOperator& focusRange = addParameter<FloatOperator>(0.0f);
    // (near, far): the clip distances the depth of input 0 was drawn with.
    Vector2FloatOperator& clipRange = addParameter<Vector2FloatOperator>();

  protected:
    int32_t inputsNeeded() const override { return 2; }
};

// far / (far - near): with the near distance, what turns a stored depth
// back into an eye distance.
float depthFarRatio(float nearPlane, float farPlane);

} // namespace lantern
