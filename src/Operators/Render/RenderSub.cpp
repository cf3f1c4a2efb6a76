#include "Operators/Render/RenderSub.h"

#include <GL/glext.h>

#include "Operators/Render/FboTarget.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"

namespace lantern {

const char* const RenderSub::kFragmentShader =
    "uniform sampler2D inputATexture;\n"
    "uniform sampler2D inputBTexture;\n"
    "uniform float threshold;\n"
    "uniform float strength;\n"
    "void main()\n"
    "{\n"
    "  vec4 inputAColor = texture2D(inputATexture, gl_TexCoord[0].st);\n"
    "  vec4 inputBColor = texture2D(inputBTexture, gl_TexCoord[0].st);\n"
    "  vec4 diff = (inputAColor - inputBColor) * strength;\n"
    "  gl_FragColor = inputAColor;\n"
    "  if (length(diff) > threshold)\n"
    "    gl_FragColor += diff;\n"
    "}\n";

void RenderSub::renderEffect() {
    RenderOperator* a = renderInput(*this, 0);
    RenderOperator* b = renderInput(*this, 1);
    if (!a || !b) return;
    const GLuint shader = programFor(kFragmentShader);
    const GLuint textureA = a->getTexture(), textureB = b->getTexture();
    FboTarget* out = targetOfSize(a->getSize());
    out->bind();

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    pushEffectMatrices();
    glEnable(GL_TEXTURE_2D);

    gl::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureA);
    gl::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textureB);
    gl::glUseProgram(shader);
    setUniformInt(shader, "inputATexture", 0);
    setUniformInt(shader, "inputBTexture", 1);
    setUniformFloatFrom(shader, "threshold", threshold);
    setUniformFloatFrom(shader, "strength", strength);
    drawFullScreenQuad();
    gl::glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);

    popEffectMatrices();
    glPopAttrib();
    out->resolve();
}

} // namespace lantern
