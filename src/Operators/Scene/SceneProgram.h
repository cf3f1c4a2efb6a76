#pragma once
// The GLSL program of a shading scene node: built once, lazily, from its
// own shader texts through the shared program builder, and released with
// the node. A program that fails to compile or link has its log printed
// once (by the builder) and is dropped: the node then has no program and
// draws nothing of its own, and nothing tries to build it again.

#include <GL/gl.h>

#include <cstdint>
#include <initializer_list>

#include "glsl/Program.h"

namespace lantern {

class SceneProgram {
  public:
    // One generic attribute bound to a fixed location before linking.
    using Attribute = ProgramSource::Attribute;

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
    GLuint program() const { return built_.program; }
    bool tried() const { return tried_; }
    // Builds that ended in a linked program, over the node's life; for tests.
    int32_t builds() const { return builds_; }

  private:
    BuiltProgram built_;
    bool tried_ = false;
    int32_t builds_ = 0;
};

} // namespace lantern
