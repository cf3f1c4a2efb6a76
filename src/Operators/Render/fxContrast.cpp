/*
 * Runs a single shader pass over the input, with both parameters read when the uniforms are set.
 */
#include "Operators/Render/fxContrast.h"

#include "glsl/Program.h"

namespace lantern {

// Alpha is treated like colour: 0.5 with factor 1.5 and offset -0.25 gives 0.5.
const char* const fxContrast::kFragmentShader = R"glsl(
uniform sampler2D inputTexture;
uniform vec4 factor;
uniform vec4 offset;
void main()
{
  gl_FragColor = texture2D(inputTexture, gl_TexCoord[0].st) * factor + offset;
}
)glsl";

void fxContrast::renderEffect() {
    runEffectPass(kFragmentShader, [this](GLuint shader) {
        setUniformInt(shader, "inputTexture", 0);
        setUniformVec4From(shader, "factor", factor);
        setUniformVec4From(shader, "offset", offset);
    });
}

} // namespace lantern
