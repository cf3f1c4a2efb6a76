#include "glsl/GlScopes.h"

#include "glsl/GlEntryPoints.h"

namespace lantern {

namespace {

GLint currentInteger(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

} // namespace

MatrixScope::MatrixScope(GLenum mode) : mode_(mode), previousMode_(currentInteger(GL_MATRIX_MODE)) {
    glMatrixMode(mode_);
    glPushMatrix();
}

MatrixScope::~MatrixScope() {
    glMatrixMode(mode_);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(previousMode_));
}

PassMatrixScope::PassMatrixScope(double halfExtent) : previousMode_(currentInteger(GL_MATRIX_MODE)) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-halfExtent, halfExtent, -halfExtent, halfExtent, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

PassMatrixScope::~PassMatrixScope() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(previousMode_));
}

ActiveTextureScope::ActiveTextureScope(GLenum unit) : previousUnit_(currentInteger(GL_ACTIVE_TEXTURE)) {
    gl::glActiveTexture(unit);
}

ActiveTextureScope::~ActiveTextureScope() {
    gl::glActiveTexture(static_cast<GLenum>(previousUnit_));
}

ProgramScope::ProgramScope(GLuint program) {
    if (!gl::glUseProgram) return;
    previousProgram_ = currentInteger(GL_CURRENT_PROGRAM);
    gl::glUseProgram(program);
}

ProgramScope::~ProgramScope() {
    if (gl::glUseProgram) gl::glUseProgram(static_cast<GLuint>(previousProgram_));
}

} // namespace lantern
