#pragma once
// RAII scopes for the GL state that a pass changes and must give back:
// each saves on construction and restores on destruction, so an early
// return cannot leave a pushed attribute group, a pushed matrix, another
// texture unit or another program behind. Scopes nest like the GL stacks
// they use: declare them in the order of the pushes.

#include <GL/gl.h>

namespace lantern {

// glPushAttrib(mask) .. glPopAttrib.
class AttribScope {
  public:
    explicit AttribScope(GLbitfield mask) { glPushAttrib(mask); }
    ~AttribScope() { glPopAttrib(); }
    AttribScope(const AttribScope&) = delete;
    AttribScope& operator=(const AttribScope&) = delete;
};

// glPushClientAttrib(mask) .. glPopClientAttrib: pixel-store and vertex
// array state, which glPushAttrib does not cover.
class ClientAttribScope {
  public:
    explicit ClientAttribScope(GLbitfield mask) { glPushClientAttrib(mask); }
    ~ClientAttribScope() { glPopClientAttrib(); }
    ClientAttribScope(const ClientAttribScope&) = delete;
    ClientAttribScope& operator=(const ClientAttribScope&) = delete;
};

// Pushes the stack of one matrix mode and leaves that mode current, so the
// caller can load into it; pops it and restores the previous mode.
class MatrixScope {
  public:
    explicit MatrixScope(GLenum mode);
    ~MatrixScope();
    MatrixScope(const MatrixScope&) = delete;
    MatrixScope& operator=(const MatrixScope&) = delete;

  private:
    GLenum mode_;
    GLint previousMode_;
};

// The matrices of a full-screen pass: projection orthographic over
// -halfExtent .. halfExtent in x and y (-1 .. 1 in z), texture and
// modelview identity, modelview current. All three stacks and the matrix
// mode are restored at the end.
class PassMatrixScope {
  public:
    explicit PassMatrixScope(double halfExtent = 1.0);
    ~PassMatrixScope();
    PassMatrixScope(const PassMatrixScope&) = delete;
    PassMatrixScope& operator=(const PassMatrixScope&) = delete;

  private:
    GLint previousMode_;
};

// Makes `unit` (GL_TEXTURE0 + i) the active texture unit; restores the
// previous one.
class ActiveTextureScope {
  public:
    explicit ActiveTextureScope(GLenum unit);
    ~ActiveTextureScope();
    ActiveTextureScope(const ActiveTextureScope&) = delete;
    ActiveTextureScope& operator=(const ActiveTextureScope&) = delete;

  private:
    GLint previousUnit_;
};

// Makes `program` current (0: fixed-function); restores the previous one.
// Does nothing on a context without GL 2.0 entry points, which has no
// programs to switch (the player refuses such a context at start-up).
class ProgramScope {
  public:
    explicit ProgramScope(GLuint program);
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

  private:
    GLint previousProgram_ = 0;
};

} // namespace lantern
