#pragma once
// The GLSL program of a shading scene node: built once, lazily, from its
// own shader texts through the program helpers, and released with the
// node. A program that fails to compile or link has its log printed once
// (by the helpers) and is dropped: the node then has no program and draws
// nothing of its own, and nothing tries to build it again.

#include <GL/gl.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace lantern {

class SceneProgram {
  public:
    // One generic attribute bound to a fixed location before linking.
    struct Attribute {
        GLuint location;
        const char* name;
    };

    SceneProgram() = default;
    ~SceneProgram() { release(); }
    SceneProgram(const SceneProgram&) = delete;
    SceneProgram& operator=(const SceneProgram&) = delete;

    // Builds from the source pieces of each stage (joined in order; the
    // fragment stage may be empty for fixed-function fragments). Does
    // nothing when a build was already tried.
    void build(std::initializer_list<const char*> vertexPieces,
               std::initializer_list<const char*> fragmentPieces,
               std::initializer_list<Attribute> attributes = {});
    // Deletes the program and its shaders; the next build() builds again.
    void release();

    // The linked program; 0 when none was built or the build failed.
    GLuint program() const { return program_; }
    bool tried() const { return tried_; }
    // Builds that ended in a linked program, over the node's life; for tests.
    int32_t builds() const { return builds_; }

  private:
    GLuint program_ = 0;
    GLuint vertexShader_ = 0;
    GLuint fragmentShader_ = 0;
    bool tried_ = false;
    int32_t builds_ = 0;
};

// Uniforms the program helpers have no setter for.
void setUniformVec3(GLuint program, const char* name, float x, float y, float z);
void setUniformInt2(GLuint program, const char* name, int32_t x, int32_t y);
void setUniformFloat(GLuint program, const char* name, float value);
void setUniformMatrix4(GLuint program, const char* name, const float* columnMajor);

} // namespace lantern
