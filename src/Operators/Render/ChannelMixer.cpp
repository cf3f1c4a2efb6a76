/*
 * Runs each pixel of input 0 through a 4x4 matrix plus an offset, in the base class's usual
 * one-input pass, which supplies the texture and the target.
 */
#include "Operators/Render/ChannelMixer.h"

#include "glsl/Program.h"

namespace lantern {

const char* const ChannelMixer::kFragmentShader = R"glsl(
uniform sampler2D inputTexture;
uniform vec4 mulR;
uniform vec4 mulG;
uniform vec4 mulB;
uniform vec4 mulA;
uniform vec4 add;
void main()
{
  vec4 col = texture2D(inputTexture, gl_TexCoord[0].st);
  gl_FragColor = vec4(dot(col, mulR), dot(col, mulG), dot(col, mulB), dot(col, mulA)) + add;
}
)glsl";

void ChannelMixer::renderEffect() {
    runEffectPass(kFragmentShader, [this](GLuint shader) {
        setUniformInt(shader, "inputTexture", 0);
        // A row picks its sources: mulR = (0, 0, 1, 0) makes output red the input's blue.
        setUniformVec4From(shader, "mulR", mulR);
        setUniformVec4From(shader, "mulG", mulG);
        setUniformVec4From(shader, "mulB", mulB);
        setUniformVec4From(shader, "mulA", mulA);
        setUniformVec4From(shader, "add", add);
    });
}

} // namespace lantern
