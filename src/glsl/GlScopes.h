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

// Selects a matrix mode (without pushing anything); restores the previous
// mode.
class MatrixModeScope {
  public:
    explicit MatrixModeScope(GLenum mode);
    ~MatrixModeScope();
    MatrixModeScope(const MatrixModeScope&) = delete;
    MatrixModeScope& operator=(const MatrixModeScope&) = delete;

    GLenum previous() const { return static_cast<GLenum>(previousMode_); }

  private:
    GLint previousMode_;
};

// Makes `unit` (GL_TEXTURE0 + i) the active texture unit; restores the
// previous one.
class ActiveTextureScope {
  public:
    explicit ActiveTextureScope(GLenum unit);
    // Keeps the active unit as it is and gives it back at the end, whatever
    // the scope selects meanwhile.
    ActiveTextureScope();
    ~ActiveTextureScope();
    ActiveTextureScope(const ActiveTextureScope&) = delete;
    ActiveTextureScope& operator=(const ActiveTextureScope&) = delete;

    GLenum previous() const { return static_cast<GLenum>(previousUnit_); }

  private:
    GLint previousUnit_;
};

// The client active texture unit (which texture-coordinate array the
// pointer calls address) as it is now, given back at the end.
class ClientActiveTextureScope {
  public:
    ClientActiveTextureScope();
    ~ClientActiveTextureScope();
    ClientActiveTextureScope(const ClientActiveTextureScope&) = delete;
    ClientActiveTextureScope& operator=(const ClientActiveTextureScope&) = delete;

  private:
    GLint previousUnit_;
};

// One texture unit lent to a subtree: makes `unit` active and binds
// `texture` on it (optionally enabling 2D texturing there); at the end
// selects the unit again, binds texture 0 and makes the unit that was
// active before active again. The unit stays active inside the scope. The
// enable is not undone here: callers that enable hold an attribute push
// (GL_TEXTURE_BIT or GL_ENABLE_BIT) around the scope.
class TextureUnitScope {
  public:
    TextureUnitScope(GLenum unit, GLuint texture, bool enable2D = false);
    ~TextureUnitScope();
    TextureUnitScope(const TextureUnitScope&) = delete;
    TextureUnitScope& operator=(const TextureUnitScope&) = delete;

    GLenum unit() const { return unit_; }
    // The unit that was active when the scope began.
    GLenum previous() const { return static_cast<GLenum>(previousUnit_); }

  private:
    GLenum unit_;
    GLint previousUnit_;
};

// The 2D texture bound on the active unit, given back at the end (for
// work on a texture of one's own in the middle of someone else's pass).
class TextureBindingScope {
  public:
    explicit TextureBindingScope(GLuint texture);
    ~TextureBindingScope();
    TextureBindingScope(const TextureBindingScope&) = delete;
    TextureBindingScope& operator=(const TextureBindingScope&) = delete;

  private:
    GLint previous_ = 0;
};

// The viewport as it is now, given back at the end.
class ViewportScope {
  public:
    ViewportScope();
    ~ViewportScope();
    ViewportScope(const ViewportScope&) = delete;
    ViewportScope& operator=(const ViewportScope&) = delete;

  private:
    GLint viewport_[4];
};

// The clear colour as it is now, given back at the end.
class ClearColorScope {
  public:
    ClearColorScope();
    ~ClearColorScope();
    ClearColorScope(const ClearColorScope&) = delete;
    ClearColorScope& operator=(const ClearColorScope&) = delete;

  private:
    GLfloat colour_[4];
};

// The blend equations of colour and alpha, saved and given back by value:
// Mesa's attribute pop restores the alpha equation only when the colour
// equation differs as well.
class BlendEquationScope {
  public:
    BlendEquationScope();
    ~BlendEquationScope();
    BlendEquationScope(const BlendEquationScope&) = delete;
    BlendEquationScope& operator=(const BlendEquationScope&) = delete;

  private:
    GLint colour_ = GL_FUNC_ADD, alpha_ = GL_FUNC_ADD;
};

// The front material (ambient, diffuse, specular, emission, shininess),
// saved and given back by value. An attribute pop alone is not enough on
// every driver: Mesa keeps material values set outside glBegin/glEnd as
// current vertex state and writes them back over the popped material at
// the next draw or query.
class FrontMaterialScope {
  public:
    FrontMaterialScope();
    ~FrontMaterialScope();
    FrontMaterialScope(const FrontMaterialScope&) = delete;
    FrontMaterialScope& operator=(const FrontMaterialScope&) = delete;

  private:
    GLfloat ambient_[4], diffuse_[4], specular_[4], emission_[4], shininess_[1];
};

// One capability switched on or off; its previous setting restored.
class CapabilityScope {
  public:
    CapabilityScope(GLenum capability, bool on);
    ~CapabilityScope();
    CapabilityScope(const CapabilityScope&) = delete;
    CapabilityScope& operator=(const CapabilityScope&) = delete;

  private:
    GLenum capability_;
    bool wasOn_;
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
