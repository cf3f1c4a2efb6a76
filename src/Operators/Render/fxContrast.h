#pragma once
// fxContrast: per-channel scale and offset, input x factor + offset. Draws
// again on every update, dirty or not.

#include "Operators/Render/EffectOperator.h"
#include "core/CompositeOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class fxContrast : public EffectOperator, public ShaderSources {
  public:
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 60;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"fxContrast", {}, kFragmentShader, false}};
    }
    void renderEffect() override;

    Vector4FloatOperator& factor = addParameter<Vector4FloatOperator>();
    Vector4FloatOperator& offset = addParameter<Vector4FloatOperator>();
};

} // namespace lantern
