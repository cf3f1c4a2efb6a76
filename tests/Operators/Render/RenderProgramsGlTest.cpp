// Every program of the render family compiles and links on the real
// context. The player never looks at shader logs, so a broken
// shader would only show as a wrong picture; this test shows the log.
// A new effect adds its shader texts to the table.

#include "RenderGl.h"

#include <string>

#include "Operators/Render/RenderSub.h"
#include "glsl/Program.h"

namespace lantern {
namespace {

struct NamedShader {
    const char* name;
    const char* fragmentSource;
};

const NamedShader kRenderShaders[] = {
    {"RenderSub", RenderSub::kFragmentShader},
};

template <typename GetIv, typename GetLog> std::string infoLog(GLuint name, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    getIv(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) getLog(name, length, nullptr, log.data());
    return log;
}

class RenderPrograms : public testing::RenderGl {};

TEST_F(RenderPrograms, EveryShaderCompilesAndLinks) {
    for (const NamedShader& shader : kRenderShaders) {
        SCOPED_TRACE(shader.name);
        ::testing::internal::CaptureStderr(); // the helpers print logs too
        const BuiltProgram built = buildFragmentProgram(shader.fragmentSource);
        ::testing::internal::GetCapturedStderr();
        GLint compiled = 0, linked = 0;
        gl::glGetShaderiv(built.fragmentShader, GL_COMPILE_STATUS, &compiled);
        gl::glGetProgramiv(built.program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(compiled, GL_TRUE) << infoLog(built.fragmentShader, gl::glGetShaderiv,
                                                gl::glGetShaderInfoLog);
        EXPECT_EQ(linked, GL_TRUE) << infoLog(built.program, gl::glGetProgramiv, gl::glGetProgramInfoLog);
        gl::glDeleteProgram(built.program);
        gl::glDeleteShader(built.fragmentShader);
    }
}

} // namespace
} // namespace lantern
