/*
 * Draws one pass that exaggerates the difference between two images where it is large enough. Both
 * inputs must be present, or nothing is drawn.
 */
#include "Operators/Render/RenderSub.h"

#include "glsl/Program.h"

namespace lantern {

// The threshold is compared with the difference after scaling, alpha included. If only red
// differs, 0.6 against 0.5, strength 2 gives 0.2: a threshold of 0.1 yields 0.8, one of 0.3 leaves
// 0.6.
const char* const RenderSub::kFragmentShader = R"glsl(
uniform sampler2D inputATexture;
uniform sampler2D inputBTexture;
uniform float threshold;
uniform float strength;
void main()
{
  vec4 inputAColor = texture2D(inputATexture, gl_TexCoord[0].st);
  vec4 inputBColor = texture2D(inputBTexture, gl_TexCoord[0].st);
  vec4 diff = (inputAColor - inputBColor) * strength;
  gl_FragColor = inputAColor;
  if (length(diff) > threshold)
    gl_FragColor += diff;
}
)glsl";

void RenderSub::renderEffect() {
    RenderOperator* a = renderInput(*this, 0);
    RenderOperator* b = renderInput(*this, 1);
    if (!a || !b) return;
    EffectPass pass;
    pass.program = programFor(kFragmentShader);
    pass.textures = {a->getTexture(), b->getTexture()};
    // A alone sets the output size; B is sampled at the same 0..1 coordinates.
    pass.target = targetOfSize(a->getSize());
    pass.clearColor = {{0, 0, 0, 1}};
    pass.savedState = GL_ALL_ATTRIB_BITS;
    pass.uniforms = [this](GLuint shader) {
        setUniformInt(shader, "inputATexture", 0);
        setUniformInt(shader, "inputBTexture", 1);
        setUniformFloatFrom(shader, "threshold", threshold);
        setUniformFloatFrom(shader, "strength", strength);
    };
    runEffectPass(pass);
}

} // namespace lantern
