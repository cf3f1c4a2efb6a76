#include "Operators/Render/EffectOperator.h"

#include <GL/glext.h>

#include "Operators/Render/FboTarget.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"

namespace lantern {

EffectOperator::~EffectOperator() {
    if (program) gl::glDeleteProgram(program);
    if (fragmentShader) gl::glDeleteShader(fragmentShader);
}

void EffectOperator::update() {
    if (!isDirty()) return;
    clearDirty();
    if (inputs.size() != inputsNeeded()) return;
    for (int32_t i = 0; i < inputs.size(); ++i) inputs[i]->update();
    renderEffect();
}

FboTarget* EffectOperator::targetOfSize(Vector2Int size) {
    if (target && (target->width != size.x || target->height != size.y)) forgetTarget();
    if (!ownedTarget()) target = fboTargetPool().acquire(this, size.x, size.y, false, false);
    return target;
}

GLuint EffectOperator::programFor(const char* fragmentSource) {
    if (program) return program;
    fragmentShader = createShader(GL_FRAGMENT_SHADER, fragmentSource);
    program = gl::glCreateProgram();
    gl::glAttachShader(program, fragmentShader);
    linkProgram(program);
    return program;
}

void pushEffectMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popEffectMatrices() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void EffectOperator::runEffectPass(const char* fragmentSource, const std::function<void(GLuint)>& uniforms) {
    GLuint shader = programFor(fragmentSource);
    RenderOperator* input = renderInput(*this, 0);
    if (!input) return;
    const GLuint inputTexture = input->getTexture();
    FboTarget* out = targetOfSize(input->getSize());
    out->bind();

    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    pushEffectMatrices();

    gl::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    gl::glUseProgram(shader);
    if (uniforms) uniforms(shader);
    glEnable(GL_TEXTURE_2D);
    drawFullScreenQuad();
    gl::glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);

    popEffectMatrices();
    glPopAttrib();
    out->resolve();
}

} // namespace lantern
