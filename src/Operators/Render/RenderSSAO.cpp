#include "Operators/Render/RenderSSAO.h"

#include <algorithm>

#include "Operators/Render/DepthOfField.h"
#include "Operators/Render/EffectShaderText.h"
#include "core/FrameBudget.h"
#include "glsl/Program.h"

namespace lantern {

// params = (unused, unused, near, far / (far - near)). The random image is
// read at coordinates scaled by 7 + the pass number, so each pass sees
// another rotation. With no passes the loop never runs and the output is
// initSum: the share of one sample is only worked out when there are
// passes to divide into.
const char* const RenderSSAO::kFragmentShader = R"glsl(#version 120
const int KERNEL_SIZE = 8;
vec3 avKernel[KERNEL_SIZE] = vec3[KERNEL_SIZE]
(
  normalize(vec3( 1,  1,  1)) * 0.125,
  normalize(vec3(-1, -1, -1)) * 0.250,
  normalize(vec3(-1, -1,  1)) * 0.375,
  normalize(vec3(-1,  1, -1)) * 0.500,
  normalize(vec3(-1,  1,  1)) * 0.625,
  normalize(vec3( 1, -1, -1)) * 0.750,
  normalize(vec3( 1, -1,  1)) * 0.875,
  normalize(vec3( 1,  1, -1)) * 1.000
);
uniform sampler2D depthTexture;
uniform vec2 textureSize;
uniform sampler2D offsetTexture;
uniform vec4 params;
uniform int passes;
uniform float kernelScale;
uniform float initSum;
)glsl" LANTERN_GLSL_DEPTH R"glsl(void main()
{
  vec2 st = gl_TexCoord[0].st;
  vec2 texelSize = vec2(1.0 / textureSize.x, 1.0 / textureSize.y);
  float factor = initSum;
  float factorIncrement = passes > 0 ? 1.0 / (float(passes) * float(KERNEL_SIZE)) : 0.0;
  float refSceneZ = eyeDistance(decodeDepth(texture2D(depthTexture, st).xyz), params.z, params.w);
  for (int j = 0; j < passes; j++)
  {
    vec3 random = texture2D(offsetTexture, st * (7.0 + float(j))).xyz;
    random = normalize(random * 2.0 - 1.0);
    for (int i = 0; i < KERNEL_SIZE; i++)
    {
      vec3 rotated = normalize(reflect(avKernel[i], random));
      vec2 offset = rotated.xy * kernelScale * texelSize + st;
      float sceneZ = eyeDistance(decodeDepth(texture2D(depthTexture, offset).xyz), params.z, params.w);
      if (sceneZ > refSceneZ)
        factor += factorIncrement;
    }
  }
  factor = clamp(factor, 0.0, 1.0);
  gl_FragColor = vec4(factor, factor, factor, 1.0);
}
)glsl";

void RenderSSAO::renderEffect() {
    RenderOperator* scene = renderInput(*this, 0);
    RenderOperator* random = renderInput(*this, 1);
    if (!scene || !random) return;
    const Vector2Int size = scene->getSize();
    // Each of the shader's passes samples the whole kernel at every pixel:
    // the loop is cut to its bound and counted like that many passes.
    const int32_t loops = boundShaderLoop(passes.getValue(), "RenderSSAO");
    if (!spendFrameWork(FrameWork::PassPixels, int64_t(std::max(loops, 0)) * size.x * size.y, "RenderSSAO"))
        return;
    EffectPass pass;
    pass.program = programFor(kFragmentShader);
    pass.textures = {scene->getDepthTexture(), random->getTexture()};
    pass.target = targetOfSize(size);
    pass.clearColor = {{0, 0, 0, 1}};
    pass.savedState = GL_ALL_ATTRIB_BITS;
    pass.uniforms = [this, size, loops](GLuint shader) {
        setUniformInt(shader, "depthTexture", 0);
        setUniformVec2(shader, "textureSize", static_cast<float>(size.x), static_cast<float>(size.y));
        setUniformInt(shader, "offsetTexture", 1);
        const auto clip = clipRange.getComponents();
        setUniformVec4(shader, "params", 0, 0, clip[0], depthFarRatio(clip[0], clip[1]));
        setUniformInt(shader, "passes", loops);
        setUniformFloatFrom(shader, "kernelScale", kernelScale);
        setUniformFloatFrom(shader, "initSum", initSum);
    };
    runEffectPass(pass);
}

} // namespace lantern
