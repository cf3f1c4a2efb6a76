#pragma once
// ChannelMixer: each output channel is the dot product of the input colour
// with one row of a 4x4 matrix, plus that channel of `add`.

#include "Operators/Render/EffectOperator.h"
#include "core/CompositeOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class ChannelMixer : public EffectOperator, public ShaderSources {
  public:
    static const char* const kFragmentShader;

    static constexpr int32_t kTypeId = 27;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override {
        return {{"ChannelMixer", {}, kFragmentShader, false}};
    }
    void renderEffect() override;

    // The rows of the matrix: output red is dot(input, mulR), and so on.
    Vector4FloatOperator& mulR = addParameter<Vector4FloatOperator>();
    Vector4FloatOperator& mulG = addParameter<Vector4FloatOperator>();
    Vector4FloatOperator& mulB = addParameter<Vector4FloatOperator>();
    Vector4FloatOperator& mulA = addParameter<Vector4FloatOperator>();
    Vector4FloatOperator& add = addParameter<Vector4FloatOperator>();
};

} // namespace lantern
