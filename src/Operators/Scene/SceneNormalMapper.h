#pragma once
// SceneNormalMapper: per-pixel lighting of the meshes below it from a
// base texture and a normal map (normal in rgb, height in alpha for the
// parallax offset), for GL lights 0 to 2 with spot cones, attenuation and
// linear fog. Inputs: the child scene, the base texture source and the
// normal-map source (render operators). The meshes below feed their
// tangents and binormals as generic attributes while it draws.

#include "Operators/Scene/SceneOperator.h"
#include "Operators/Scene/SceneProgram.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class SceneNormalMapper : public SceneOperator, public ShaderSources {
  public:
    static constexpr int32_t kTypeId = 52;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override;

    // While dirty, with exactly three inputs: createProgram.
    void update() override;
    // The child alone in the setup pass; with the program and both
    // textures in the other passes.
    void draw(SceneDrawContext& context) override;
    // Its first input, with three or four inputs.
    int32_t getChildCount() override;
    SceneOperator* getChild(int32_t index) override;
    // Brings the inputs up to date and builds the program once.
    virtual void createProgram();

    const SceneProgram& program() const { return program_; }

    FloatOperator& parallaxScale = addParameter<FloatOperator>(0.0f);
    FloatOperator& vertexColorIntensity = addParameter<FloatOperator>(0.0f);

  private:
    SceneProgram program_;
};

extern const char* const kNormalMapperVertexShader;
extern const char* const kNormalMapperFragmentShader;

} // namespace lantern
