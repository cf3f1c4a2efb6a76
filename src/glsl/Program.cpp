#include "glsl/Program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {

namespace {

// Errors left over from earlier, unchecked GL calls must not be blamed on
// this shader.
void drainGlErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

template <typename GetIv, typename GetLog>
void printInfoLog(const char* what, GLuint name, GetIv getIv, GetLog getLog) {
    if (!getIv || !getLog) {
        std::fprintf(stderr, "lantern: %s %u failed\n", what, name);
        return;
    }
    GLint length = 0;
    getIv(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 1 ? size_t(length) : size_t(1), '\0');
    if (length > 1) getLog(name, length, nullptr, log.data());
    std::fprintf(stderr, "lantern: %s %u failed:\n%s\n", what, name, log.c_str());
}

} // namespace

bool compileShader(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    drainGlErrors();
    gl::glShaderSource(shader, count, strings, lengths);
    gl::glCompileShader(shader);
    bool ok = glGetError() == GL_NO_ERROR;
    GLint status = GL_TRUE; // taken as fine when it cannot be asked
    if (ok && gl::glGetShaderiv) gl::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (!ok || status != GL_TRUE) {
        printInfoLog("compiling shader", shader, gl::glGetShaderiv, gl::glGetShaderInfoLog);
        return false;
    }
    return true;
}

bool linkProgram(GLuint program) {
    drainGlErrors();
    gl::glLinkProgram(program);
    bool ok = glGetError() == GL_NO_ERROR;
    GLint status = GL_TRUE; // taken as fine when it cannot be asked
    if (ok && gl::glGetProgramiv) gl::glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (!ok || status != GL_TRUE) {
        printInfoLog("linking program", program, gl::glGetProgramiv, gl::glGetProgramInfoLog);
        return false;
    }
    return true;
}

namespace {

// A shader of the stage from the pieces; 0 for an empty stage.
GLuint compileStage(GLenum stage, std::initializer_list<const char*> pieces, bool& ok) {
    if (pieces.size() == 0) return 0;
    std::vector<const GLchar*> strings(pieces.begin(), pieces.end());
    const GLuint shader = gl::glCreateShader(stage);
    if (!compileShader(shader, static_cast<GLsizei>(strings.size()), strings.data(), nullptr)) ok = false;
    return shader;
}

} // namespace

BuiltProgram buildProgram(const ProgramSource& source, OnBuildFailure onFailure) {
    BuiltProgram built;
    // No GL 2.0 entry points: no programs at all (the player refuses such
    // a context at start-up).
    if (!gl::glCreateShader) return built;
    const bool drop = onFailure == OnBuildFailure::DropProgram;
    bool ok = true;
    built.vertexShader = compileStage(GL_VERTEX_SHADER, source.vertex, ok);
    if (ok || !drop) built.fragmentShader = compileStage(GL_FRAGMENT_SHADER, source.fragment, ok);
    if (ok || !drop) {
        built.program = gl::glCreateProgram();
        if (built.vertexShader) gl::glAttachShader(built.program, built.vertexShader);
        if (built.fragmentShader) gl::glAttachShader(built.program, built.fragmentShader);
        for (const ProgramSource::Attribute& a : source.attributes)
            gl::glBindAttribLocation(built.program, a.location, a.name);
        if (!linkProgram(built.program)) ok = false;
    }
    built.ok = ok;
    if (!ok && drop) deleteProgram(built);
    return built;
}

BuiltProgram buildFragmentProgram(const char* fragmentSource) {
    return buildProgram({{}, {fragmentSource}, {}}, OnBuildFailure::KeepProgram);
}

GLuint createShader(GLenum stage, const char* source) {
    GLuint shader = gl::glCreateShader(stage);
    compileShader(shader, 1, &source, nullptr);
    return shader;
}

void deleteProgram(BuiltProgram& built) {
    if (built.program) gl::glDeleteProgram(built.program);
    if (built.vertexShader) gl::glDeleteShader(built.vertexShader);
    if (built.fragmentShader) gl::glDeleteShader(built.fragmentShader);
    built.program = built.vertexShader = built.fragmentShader = 0;
}

void setUniformInt(GLuint program, const char* name, int32_t value) {
    gl::glUniform1i(gl::glGetUniformLocation(program, name), value);
}

void setUniformIntFrom(GLuint program, const char* name, IntOperator& value) {
    gl::glUniform1i(gl::glGetUniformLocation(program, name), value.getValue());
}

void setUniformFloatFrom(GLuint program, const char* name, FloatOperator& value) {
    gl::glUniform1f(gl::glGetUniformLocation(program, name), value.getValue());
}

void setUniformVec4(GLuint program, const char* name, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    gl::glUniform4fv(gl::glGetUniformLocation(program, name), 1, v);
}

void setUniformVec2(GLuint program, const char* name, float x, float y) {
    gl::glUniform2f(gl::glGetUniformLocation(program, name), x, y);
}

void setUniformColor(GLuint program, const char* name, ColorOperator& color) {
    auto c = color.getComponents();
    const float v[4] = {static_cast<float>(c[0] / 255.0), static_cast<float>(c[1] / 255.0),
                        static_cast<float>(c[2] / 255.0), static_cast<float>(c[3] / 255.0)};
    gl::glUniform4fv(gl::glGetUniformLocation(program, name), 1, v);
}

void setUniformVec4From(GLuint program, const char* name, VectorOperator<FloatOperator, float, 4, 7>& value) {
    auto c = value.getComponents();
    gl::glUniform4fv(gl::glGetUniformLocation(program, name), 1, c.data());
}

void setUniformVec2From(GLuint program, const char* name, VectorOperator<FloatOperator, float, 2, 3>& value) {
    auto c = value.getComponents();
    gl::glUniform2f(gl::glGetUniformLocation(program, name), c[0], c[1]);
}

void setUniformFloat(GLuint program, const char* name, float value) {
    gl::glUniform1f(gl::glGetUniformLocation(program, name), value);
}

void setUniformVec3(GLuint program, const char* name, float x, float y, float z) {
    gl::glUniform3f(gl::glGetUniformLocation(program, name), x, y, z);
}

void setUniformInt2(GLuint program, const char* name, int32_t x, int32_t y) {
    gl::glUniform2i(gl::glGetUniformLocation(program, name), x, y);
}

void setUniformMatrix4(GLuint program, const char* name, const float* columnMajor) {
    gl::glUniformMatrix4fv(gl::glGetUniformLocation(program, name), 1, GL_FALSE, columnMajor);
}

void setUniformIntAt(GLint location, int32_t value) {
    gl::glUniform1i(location, value);
}

void setUniformVec3At(GLint location, float x, float y, float z) {
    gl::glUniform3f(location, x, y, z);
}

} // namespace lantern
