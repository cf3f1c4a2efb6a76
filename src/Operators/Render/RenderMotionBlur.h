#pragma once
// RenderMotionBlur: blurs each pixel along the way it moved on the screen
// since the last frame, found from its depth, the current camera's inverse
// view-projection and the previous frame's view-projection. Without a
// current camera nothing is drawn. Draws again on every update.

#include "Operators/Render/EffectOperator.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class RenderMotionBlur : public EffectOperator, public ShaderSources {
  public:
    // Switches on the vendor (see vendorVariant).
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 63;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"RenderMotionBlur", {}, kFragmentShader, true}};
    }
    void renderEffect() override;

    FloatOperator& strength = addParameter<FloatOperator>(0.0f);
    // The longest step between taps, in texture coordinates.
    FloatOperator& maximalLength = addParameter<FloatOperator>(0.0f);

  protected:
    // The camera's matrices now and a frame ago are read too.
    void readStamp(std::vector<uint64_t>& stamp) override;
};

} // namespace lantern
