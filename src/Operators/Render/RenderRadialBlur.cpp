/*
 * Blurs the input picture along lines through a centre, in one shader pass into a target of the
 * input's size. The brightness is then scaled by glowFactor and shifted by offset, and alpha is
 * always 1.
 */
#include "Operators/Render/RenderRadialBlur.h"

#include "Operators/Render/EffectShaderText.h"
#include "Operators/Render/fxPS2Blur.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"

namespace lantern {

// With center (0.5, 0.5), stepV * scale = 0.1 and a pixel at (0.9, 0.5), dir is (0.04, 0): the
// first pair of taps reads x = 0.94 and 0.86, the second 0.98 and 0.82. A bias of 1 adds 0.04 to
// all four, but the middle sample stays at 0.9.
const char* const RenderRadialBlur::kFragmentShader = R"glsl(#version 120
//#define ATI
uniform sampler2D inputTexture;
uniform float glowFactor;
uniform float offset;
uniform float stepV;
uniform vec2 center;
uniform float scale;
uniform float bias;
)glsl" LANTERN_GLSL_BLUR_WEIGHT_TABLE R"glsl(void main()
{
#ifdef ATI
  BLUR_WEIGHTS;
#endif
  vec2 st = gl_TexCoord[0].st;
  vec4 c = texture2D(inputTexture, st) * (WT_NORMALIZE);
  vec2 dir = (st - center) * stepV * scale;
  vec2 shift = dir * bias;
  vec2 stride = dir;
  for (int i = 0; i < TAPS; i++)
  {
    c += texture2D(inputTexture, st + dir + shift) * (weights[i] * WT_NORMALIZE);
    c += texture2D(inputTexture, st - dir + shift) * (weights[i] * WT_NORMALIZE);
    dir += stride;
  }
  gl_FragColor = vec4(vec3(offset) + c.rgb * glowFactor, 1.0);
}
)glsl";

void RenderRadialBlur::renderEffect() {
    RenderOperator* input = renderInput(*this, 0);
    if (!input) return;
    EffectPass pass;
    pass.program = vendorProgramFor(kFragmentShader);
    pass.textures = {{input->getTexture(), GL_CLAMP}};
    pass.target = targetOfSize(input->getSize());
    pass.uniforms = [this](GLuint shader) {
        // Unit 0 is the first and only entry of pass.textures.
        setUniformInt(shader, "inputTexture", 0);
        setUniformFloatFrom(shader, "glowFactor", glowFactor);
        setUniformFloatFrom(shader, "offset", offset);
        setUniformFloat(shader, "stepV", tapStep(divisions.getValue()));
        setUniformVec2From(shader, "center", center);
        setUniformFloatFrom(shader, "scale", scale);
        setUniformFloatFrom(shader, "bias", bias);
    };
    runEffectPass(pass);
}

} // namespace lantern
