#include "Operators/Scene/SceneProgram.h"

#include <GL/glext.h>

#include <vector>

#include "Operators/Scene/SceneFamilyState.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"

namespace lantern {

namespace {

// Creates a shader of the stage from the pieces; 0 (nothing left behind)
// when it does not compile. The helper prints the log.
GLuint compileStage(GLenum stage, std::initializer_list<const char*> pieces) {
    std::vector<const GLchar*> strings(pieces.begin(), pieces.end());
    const GLuint shader = gl::glCreateShader(stage);
    if (compileShader(shader, static_cast<GLsizei>(strings.size()), strings.data(), nullptr)) return shader;
    gl::glDeleteShader(shader);
    return 0;
}

} // namespace

void SceneProgram::build(std::initializer_list<const char*> vertexPieces,
                         std::initializer_list<const char*> fragmentPieces,
                         std::initializer_list<Attribute> attributes) {
    if (tried_) return;
    tried_ = true;
    // No GL 2.0 entry points: no programs at all (the player refuses such
    // a context at start-up).
    if (!gl::glCreateShader) return;
    vertexShader_ = compileStage(GL_VERTEX_SHADER, vertexPieces);
    bool ok = vertexShader_ != 0;
    if (ok && fragmentPieces.size() > 0) {
        fragmentShader_ = compileStage(GL_FRAGMENT_SHADER, fragmentPieces);
        ok = fragmentShader_ != 0;
    }
    if (ok) {
        program_ = gl::glCreateProgram();
        gl::glAttachShader(program_, vertexShader_);
        if (fragmentShader_) gl::glAttachShader(program_, fragmentShader_);
        for (const Attribute& a : attributes)
            gl::glBindAttribLocation(program_, a.location, a.name);
        ok = linkProgram(program_);
    }
    if (!ok) {
        release();
        tried_ = true;
        return;
    }
    ++builds_;
    sceneFamilyState().liveGlObjects += 1;
}

void SceneProgram::release() {
    if (program_) {
        gl::glDeleteProgram(program_);
        sceneFamilyState().liveGlObjects -= 1;
    }
    if (vertexShader_) gl::glDeleteShader(vertexShader_);
    if (fragmentShader_) gl::glDeleteShader(fragmentShader_);
    program_ = vertexShader_ = fragmentShader_ = 0;
    tried_ = false;
}

void setUniformVec3(GLuint program, const char* name, float x, float y, float z) {
    gl::glUniform3f(gl::glGetUniformLocation(program, name), x, y, z);
}

void setUniformInt2(GLuint program, const char* name, int32_t x, int32_t y) {
    gl::glUniform2i(gl::glGetUniformLocation(program, name), x, y);
}

void setUniformFloat(GLuint program, const char* name, float value) {
    gl::glUniform1f(gl::glGetUniformLocation(program, name), value);
}

void setUniformMatrix4(GLuint program, const char* name, const float* columnMajor) {
    gl::glUniformMatrix4fv(gl::glGetUniformLocation(program, name), 1, GL_FALSE, columnMajor);
}

} // namespace lantern
