/*
 * Draws one pass in which each output pixel fetches the image at a place chosen by the map. The
 * parameters are packed into one vector, whose order must match the shader's indexing.
 */
#include "Operators/Render/fxDisplace2D.h"

#include "glsl/Program.h"

namespace lantern {

// params1 holds (distance scale, angle scale, distance offset, angle
// offset).
const char* const fxDisplace2D::kFragmentShader = R"glsl(
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform vec4 params1;
void main()
{
  vec2 st = gl_TexCoord[0].st;
  vec4 displacement = texture2D(inputTexture2, st);
  float dist = displacement.x * params1[0] + params1[2];
  float ang = displacement.y * params1[1] + params1[3];
  gl_FragColor = texture2D(inputTexture1, st + vec2(dist * sin(ang), dist * cos(ang)));
}
)glsl";

void fxDisplace2D::renderEffect() {
    RenderOperator* image = renderInput(*this, 0);
    RenderOperator* map = renderInput(*this, 1);
    if (!image || !map) return;
    const GLint wrap = clamp.getValue() != 0 ? GL_CLAMP : GL_REPEAT;
    EffectPass pass;
    pass.program = programFor(kFragmentShader);
    pass.textures = {{image->getTexture(), wrap}, {map->getTexture(), wrap}};
    // The larger width and the larger height are taken separately: 512x256 with 256x512 gives
    // 512x512.
    pass.target = targetOfSize(componentMax(image->getSize(), map->getSize()));
    pass.uniforms = [this](GLuint shader) {
        setUniformInt(shader, "inputTexture1", 0);
        setUniformInt(shader, "inputTexture2", 1);
        // Distances are given in hundredths: scale 10 becomes 0.1, so a map red of 0.5 moves the
        // lookup by 0.05 of the texture. At angle 0 that move is wholly along t.
        const auto d = distance.getComponents();
        const auto a = angle.getComponents();
        setUniformVec4(shader, "params1", static_cast<float>(d[0] / 100.0), a[0],
                       static_cast<float>(d[1] / 100.0), a[1]);
    };
    runEffectPass(pass);
}

} // namespace lantern
