/*
 * Draws one pass that samples the map four times and the image four times, once per channel. Since
 * a channel reads the map at a fixed column, its sample depends only on the row, so within a row
 * the whole channel shifts by the same amount.
 */
#include "Operators/Render/fxDistortRGB.h"

#include "glsl/Program.h"

namespace lantern {

// Channel c takes s_c, channel c of the map at (params1.c, t), and then
// channel c of the image at (s + s_c params2.c, t + s_c params4.c); the
// output adds s_c params3.c.
const char* const fxDistortRGB::kFragmentShader = R"glsl(
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform vec4 params1;
uniform vec4 params2;
uniform vec4 params3;
uniform vec4 params4;
void main()
{
  vec2 st = gl_TexCoord[0].st;
  float sampR = texture2D(inputTexture2, mod(vec2(params1.x, st.t), 1.0)).x;
  float sampG = texture2D(inputTexture2, mod(vec2(params1.y, st.t), 1.0)).y;
  float sampB = texture2D(inputTexture2, mod(vec2(params1.z, st.t), 1.0)).z;
  float sampA = texture2D(inputTexture2, mod(vec2(params1.w, st.t), 1.0)).w;
  float colR = texture2D(inputTexture1, st + sampR * vec2(params2.r, params4.r)).x;
  float colG = texture2D(inputTexture1, st + sampG * vec2(params2.g, params4.g)).y;
  float colB = texture2D(inputTexture1, st + sampB * vec2(params2.b, params4.b)).z;
  float colA = texture2D(inputTexture1, st + sampA * vec2(params2.a, params4.a)).w;
  gl_FragColor = vec4(colR, colG, colB, colA) + vec4(sampR, sampG, sampB, sampA) * params3;
}
)glsl";

void fxDistortRGB::renderEffect() {
    RenderOperator* image = renderInput(*this, 0);
    RenderOperator* map = renderInput(*this, 1);
    if (!image || !map) return;
    EffectPass pass;
    pass.program = programFor(kFragmentShader);
    // Clamping keeps shifted lookups from wrapping round to the opposite side of the image.
    pass.textures = {{image->getTexture(), GL_CLAMP}, {map->getTexture(), GL_CLAMP}};
    pass.target = targetOfSize(componentMax(image->getSize(), map->getSize()));
    pass.uniforms = [this](GLuint shader) {
        setUniformInt(shader, "inputTexture1", 0);
        setUniformInt(shader, "inputTexture2", 1);
        setUniformVec4From(shader, "params1", params1);
        setUniformVec4From(shader, "params2", params2);
        setUniformVec4From(shader, "params3", params3);
        setUniformVec4From(shader, "params4", params4);
    };
    runEffectPass(pass);
}

} // namespace lantern
