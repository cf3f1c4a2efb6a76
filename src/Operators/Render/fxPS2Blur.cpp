/*
 * Blurs the input in two passes, first along rows into an intermediate target, then along columns
 * into the output. Splitting it this way makes the number of taps per pixel grow with the sum of
 * the two reaches, not their product. The intermediate target belongs to this operator besides its
 * output, and has to be filled before the second pass reads it.
 */
#include "Operators/Render/fxPS2Blur.h"

#include "Operators/Render/EffectShaderText.h"
#include "Operators/Render/FboTarget.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"

namespace lantern {

// The two passes differ only in the direction of `stride` and in the name
// of the uniform that sets its length.
const char* const fxPS2Blur::kHorizontalShader = R"glsl(#version 120
//#define ATI
uniform sampler2D inputTexture;
uniform float glowFactor;
uniform float stepH;
uniform float offset;
)glsl" LANTERN_GLSL_BLUR_WEIGHT_QUEUE R"glsl(void main()
{
  BLUR_WEIGHTS;
  vec2 st = gl_TexCoord[0].st;
  vec2 stride = vec2(stepH, 0.0);
  vec4 c = texture2D(inputTexture, st) * (WT_NORMALIZE);
  vec2 dir = stride;
  for (int i = 0; i < taps; i++)
  {
    c += texture2D(inputTexture, st + dir) * (WEIGHT * WT_NORMALIZE);
    c += texture2D(inputTexture, st - dir) * (WEIGHT * WT_NORMALIZE);
    dir += stride;
    NEXT_WEIGHT;
  }
  gl_FragColor = vec4(offset) + c * glowFactor;
}
)glsl";

const char* const fxPS2Blur::kVerticalShader = R"glsl(#version 120
//#define ATI
uniform sampler2D inputTexture;
uniform float glowFactor;
uniform float stepV;
uniform float offset;
)glsl" LANTERN_GLSL_BLUR_WEIGHT_QUEUE R"glsl(void main()
{
  BLUR_WEIGHTS;
  vec2 st = gl_TexCoord[0].st;
  vec2 stride = vec2(0.0, stepV);
  vec4 c = texture2D(inputTexture, st) * (WT_NORMALIZE);
  vec2 dir = stride;
  for (int i = 0; i < taps; i++)
  {
    c += texture2D(inputTexture, st + dir) * (WEIGHT * WT_NORMALIZE);
    c += texture2D(inputTexture, st - dir) * (WEIGHT * WT_NORMALIZE);
    dir += stride;
    NEXT_WEIGHT;
  }
  gl_FragColor = vec4(offset) + c * glowFactor;
}
)glsl";

// The distance between taps in texture coordinates: 4 gives 0.25, and 0 is treated as 1 to avoid
// dividing by zero.
float tapStep(int32_t divisions) {
    return static_cast<float>(1.0 / (divisions == 0 ? 1 : divisions));
}

fxPS2Blur::~fxPS2Blur() {
    forgetTarget(intermediate_);
}

void fxPS2Blur::renderEffect() {
    RenderOperator* input = renderInput(*this, 0);
    if (!input) return;
    const GLuint horizontal = vendorProgramFor(kHorizontalShader);
    const GLuint vertical = vendorProgramFor(kVerticalShader);
    const Vector2Int size = input->getSize();
    // One step serves both axes, so its length in pixels follows the size: with 256 divisions a
    // 512x256 input steps 2 pixels across and 1 down.
    const float step = tapStep(divisions.getValue());

    EffectPass across;
    across.program = horizontal;
    across.textures = {{input->getTexture(), GL_CLAMP_TO_EDGE}};
    across.target = targetOfSize(intermediate_, size);
    across.uniforms = [this, step](GLuint shader) {
        setUniformInt(shader, "inputTexture", 0);
        // Glow and offset are applied in both passes. With offset 0, a glow of 2 scales the result
        // by 4, before any clamping in the targets.
        setUniformFloatFrom(shader, "glowFactor", glowFactor);
        setUniformFloat(shader, "stepH", step);
        setUniformFloatFrom(shader, "offset", offset);
    };
    runEffectPass(across);

    EffectPass down;
    down.program = vertical;
    // Taken only after the first pass has its target, since targetOfSize above is what provides
    // intermediate_.
    down.textures = {{intermediate_->colorTexture, GL_CLAMP_TO_EDGE}};
    down.target = targetOfSize(size);
    down.uniforms = [this, step](GLuint shader) {
        setUniformInt(shader, "inputTexture", 0);
        setUniformFloatFrom(shader, "glowFactor", glowFactor);
        setUniformFloat(shader, "stepV", step);
        setUniformFloatFrom(shader, "offset", offset);
    };
    runEffectPass(down);
}

} // namespace lantern
