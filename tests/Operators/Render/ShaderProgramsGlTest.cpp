// Every program of every render and scene type compiles and links on the
// real context. The player never looks at shader logs, so a broken shader
// would only show as a wrong picture; this test shows the log. The types
// come from the type table and are made by the factory; each shading type
// lists its programs itself (glsl/ShaderSources.h), and texts with the
// vendor switch are built in both variants. Mesa holds a shader to the
// GLSL version it declares, so this is where a construct the version
// lacks shows up.

#include "RenderGl.h"

#include <memory>
#include <string>

#include "Operators/Render/EffectShaderText.h"
#include "glsl/Program.h"
#include "glsl/ShaderSources.h"
#include "loader/OperatorFactory.h"
#include "scenefile/TypeTable.h"

namespace lantern {
namespace {

template <typename GetIv, typename GetLog> std::string infoLog(GLuint name, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    getIv(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) getLog(name, length, nullptr, log.data());
    return log;
}

// Compiles one stage and attaches it; the shader is deleted with the
// program's last reference.
void attachStage(GLuint program, GLenum stage, const std::string& text) {
    const GLuint shader = createShader(stage, text.c_str());
    GLint compiled = 0;
    gl::glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE) << (stage == GL_VERTEX_SHADER ? "vertex" : "fragment")
                                 << " stage: " << infoLog(shader, gl::glGetShaderiv, gl::glGetShaderInfoLog);
    gl::glAttachShader(program, shader);
    gl::glDeleteShader(shader);
}

class ShaderPrograms : public testing::RenderGl {};

TEST_F(ShaderPrograms, EveryProgramOfEveryRenderAndSceneTypeCompilesAndLinks) {
    int shadingTypes[2] = {0, 0}; // render, scene
    for (const OperatorType& type : operatorTypes()) {
        if (type.family != Family::Render && type.family != Family::Scene) continue;
        const std::unique_ptr<Operator> op = createOperator(type.id);
        ASSERT_TRUE(op) << type.name;
        const auto* shading = dynamic_cast<const ShaderSources*>(op.get());
        if (!shading) continue;
        ++shadingTypes[type.family == Family::Scene];
        const std::vector<ShaderSource> sources = shading->shaderSources();
        EXPECT_FALSE(sources.empty()) << type.name << " lists no program";
        for (const ShaderSource& source : sources) {
            EXPECT_FALSE(source.vertex.empty() && source.fragment.empty()) << source.name;
            for (bool ati : {false, true}) {
                if (ati && !source.vendorSwitch) continue;
                SCOPED_TRACE(source.name + (ati ? ", ATI text" : ""));
                std::string fragment = source.fragment;
                if (source.vendorSwitch) {
                    fragment = vendorVariant(source.fragment.c_str(), ati);
                    if (ati) {
                        EXPECT_EQ(fragment.rfind("#version 120\n  #define ATI\n", 0), 0u);
                    }
                }
                ::testing::internal::CaptureStderr(); // the helpers print logs too
                const GLuint program = gl::glCreateProgram();
                if (!source.vertex.empty()) attachStage(program, GL_VERTEX_SHADER, source.vertex);
                if (!fragment.empty()) attachStage(program, GL_FRAGMENT_SHADER, fragment);
                linkProgram(program);
                ::testing::internal::GetCapturedStderr();
                GLint linked = 0;
                gl::glGetProgramiv(program, GL_LINK_STATUS, &linked);
                EXPECT_EQ(linked, GL_TRUE) << infoLog(program, gl::glGetProgramiv, gl::glGetProgramInfoLog);
                gl::glDeleteProgram(program);
            }
        }
    }
    // Both families have shading types; none listed would pass anything.
    EXPECT_GT(shadingTypes[0], 0) << "no render type lists a program";
    EXPECT_GT(shadingTypes[1], 0) << "no scene type lists a program";
}

} // namespace
} // namespace lantern
