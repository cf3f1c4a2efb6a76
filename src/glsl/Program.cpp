#include "glsl/Program.h"

#include <cstdio>
#include <map>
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

namespace {

// Programs by their full text (every piece of both stages and the
// attribute bindings): nodes and effects with the same shaders share one
// program, so GL compiles it once and llvmpipe generates its variants once
// (each costs tens to hundreds of milliseconds on a cold shader cache).
// Users set every uniform they use before each draw, so sharing changes
// no picture. The last deleteProgram of a shared program deletes it.
struct SharedBuild {
    BuiltProgram built;
    int users = 0;
};

std::map<std::string, SharedBuild>& sharedBuilds() {
    static std::map<std::string, SharedBuild> builds;
    return builds;
}

std::string programKey(const ProgramSource& source) {
    // Stages and pieces are told apart by characters no shader holds.
    std::string key;
    for (const char* piece : source.vertex)
        key.append(piece).push_back('\x01');
    key.push_back('\x02');
    for (const char* piece : source.fragment)
        key.append(piece).push_back('\x01');
    for (const ProgramSource::Attribute& a : source.attributes) {
        key.push_back('\x03');
        key.append(std::to_string(a.location)).push_back(' ');
        key.append(a.name);
    }
    return key;
}

// A name the current context knows as a program (asking about any other
// name is an error, which is taken back).
bool isLiveProgram(GLuint program) {
    if (!gl::glGetProgramiv) return true;
    drainGlErrors();
    GLint status = 0;
    gl::glGetProgramiv(program, GL_DELETE_STATUS, &status);
    return glGetError() == GL_NO_ERROR && status == GL_FALSE;
}

BuiltProgram buildUnshared(const ProgramSource& source, bool drop) {
    BuiltProgram built;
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

} // namespace

BuiltProgram buildProgram(const ProgramSource& source, OnBuildFailure onFailure) {
    // No GL 2.0 entry points: no programs at all (the player refuses such
    // a context at start-up).
    if (!gl::glCreateShader) return BuiltProgram();
    const bool drop = onFailure == OnBuildFailure::DropProgram;
    const std::string key = programKey(source);
    auto it = sharedBuilds().find(key);
    if (it != sharedBuilds().end() && !isLiveProgram(it->second.built.program)) {
        // Deleted behind the builder's back (or made in a context that is
        // gone): its users hold a dead name; later builds get a new one.
        sharedBuilds().erase(it);
        it = sharedBuilds().end();
    }
    if (it == sharedBuilds().end()) {
        const BuiltProgram built = buildUnshared(source, drop);
        if (!built.program) return built; // dropped: nothing to share
        it = sharedBuilds().emplace(key, SharedBuild{built, 0}).first;
    } else if (!it->second.built.ok && drop) {
        return BuiltProgram(); // kept by another user, dropped by this one
    }
    ++it->second.users;
    return it->second.built;
}

int32_t sharedProgramCount() {
    return static_cast<int32_t>(sharedBuilds().size());
}

void forgetSharedPrograms() {
    sharedBuilds().clear();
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
    if (built.program) {
        for (auto it = sharedBuilds().begin(); it != sharedBuilds().end(); ++it) {
            if (it->second.built.program != built.program) continue;
            if (--it->second.users > 0) {
                built.program = built.vertexShader = built.fragmentShader = 0;
                return;
            }
            sharedBuilds().erase(it);
            break;
        }
    }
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
