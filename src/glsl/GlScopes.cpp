/*
 * Saves pieces of OpenGL state in constructors and puts them back in destructors, so C++ block
 * exit drives the restore. Matrix contents go onto GL's own stacks, while modes, units, bindings,
 * colours and programs are read back from GL and kept in members. Since nested scopes end in
 * reverse order, an inner one hands back what the outer one had set. The same GL context must be
 * current at both ends of a scope.
 */
#include "glsl/GlScopes.h"

#include <GL/glext.h>

#include "glsl/GlEntryPoints.h"

namespace lantern {

namespace {

// Fits queries that return one integer. GL_VIEWPORT writes four, so ViewportScope passes its own
// array instead. If GL rejects the query, the result stays 0.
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
    // Code inside the scope may have changed the matrix mode, and glPopMatrix acts on the current
    // mode's stack, so the mode is selected again first.
    glMatrixMode(mode_);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(previousMode_));
}

PassMatrixScope::PassMatrixScope(double halfExtent) : previousMode_(currentInteger(GL_MATRIX_MODE)) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // glOrtho multiplies the current matrix, hence the identity load before it. With halfExtent
    // 0.5, x = 0.5 is scaled by 2 / (0.5 + 0.5) = 2 and lands on the right edge at 1.
    glOrtho(-halfExtent, halfExtent, -halfExtent, halfExtent, -1, 1);
    // Texture matrix stacks belong to the active texture unit, so the unit active here must be
    // active again when the destructor pops.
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

MatrixModeScope::MatrixModeScope(GLenum mode) : previousMode_(currentInteger(GL_MATRIX_MODE)) {
    glMatrixMode(mode);
}

MatrixModeScope::~MatrixModeScope() {
    glMatrixMode(static_cast<GLenum>(previousMode_));
}

ActiveTextureScope::ActiveTextureScope(GLenum unit) : previousUnit_(currentInteger(GL_ACTIVE_TEXTURE)) {
    gl::glActiveTexture(unit);
}

ActiveTextureScope::ActiveTextureScope() : previousUnit_(currentInteger(GL_ACTIVE_TEXTURE)) {}

ActiveTextureScope::~ActiveTextureScope() {
    gl::glActiveTexture(static_cast<GLenum>(previousUnit_));
}

ClientActiveTextureScope::ClientActiveTextureScope()
    : previousUnit_(currentInteger(GL_CLIENT_ACTIVE_TEXTURE)) {}

ClientActiveTextureScope::~ClientActiveTextureScope() {
    gl::glClientActiveTexture(static_cast<GLenum>(previousUnit_));
}

TextureUnitScope::TextureUnitScope(GLenum unit, GLuint texture, bool enable2D)
    : unit_(unit), previousUnit_(currentInteger(GL_ACTIVE_TEXTURE)) {
    // The enable and the binding below apply to the active unit, so the switch comes first.
    gl::glActiveTexture(unit_);
    if (enable2D) glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
}

TextureUnitScope::~TextureUnitScope() {
    gl::glActiveTexture(unit_);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl::glActiveTexture(static_cast<GLenum>(previousUnit_));
}

TextureBindingScope::TextureBindingScope(GLuint texture) : previous_(currentInteger(GL_TEXTURE_BINDING_2D)) {
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Rebinds on whichever unit is active now; the body must leave the constructor's unit selected.
TextureBindingScope::~TextureBindingScope() {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_));
}

ViewportScope::ViewportScope() {
    glGetIntegerv(GL_VIEWPORT, viewport_);
}

ViewportScope::~ViewportScope() {
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

ClearColorScope::ClearColorScope() {
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour_);
}

ClearColorScope::~ClearColorScope() {
    glClearColor(colour_[0], colour_[1], colour_[2], colour_[3]);
}

BlendEquationScope::BlendEquationScope() {
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &colour_);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &alpha_);
}

BlendEquationScope::~BlendEquationScope() {
    gl::glBlendEquationSeparate(static_cast<GLenum>(colour_), static_cast<GLenum>(alpha_));
}

FrontMaterialScope::FrontMaterialScope() {
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient_);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse_);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular_);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission_);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, shininess_);
}

FrontMaterialScope::~FrontMaterialScope() {
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient_);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse_);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular_);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission_);
    glMaterialfv(GL_FRONT, GL_SHININESS, shininess_);
}

// The old setting is read in the initializer list, before the body changes it.
CapabilityScope::CapabilityScope(GLenum capability, bool on)
    : capability_(capability), wasOn_(glIsEnabled(capability) == GL_TRUE) {
    if (on)
        glEnable(capability_);
    else
        glDisable(capability_);
}

CapabilityScope::~CapabilityScope() {
    if (wasOn_)
        glEnable(capability_);
    else
        glDisable(capability_);
}

ProgramScope::ProgramScope(GLuint program) {
    // Leaves previousProgram_ at 0; the destructor makes the same test and skips its call too.
    if (!gl::glUseProgram) return;
    previousProgram_ = currentInteger(GL_CURRENT_PROGRAM);
    gl::glUseProgram(program);
}

ProgramScope::~ProgramScope() {
    if (gl::glUseProgram) gl::glUseProgram(static_cast<GLuint>(previousProgram_));
}

} // namespace lantern
