// Every post-processing shader compiles and links on the real context;
// the texts with the vendor switch in both variants. Mesa holds a shader
// to the GLSL version it declares, so this is where a construct the
// version lacks shows up, with the log.

#include "RenderGl.h"

#include <string>

#include "Operators/Render/ChannelMixer.h"
#include "Operators/Render/DepthOfField.h"
#include "Operators/Render/EffectShaderText.h"
#include "Operators/Render/RenderMotionBlur.h"
#include "Operators/Render/RenderRadialBlur.h"
#include "Operators/Render/RenderSSAO.h"
#include "Operators/Render/fxContrast.h"
#include "Operators/Render/fxDisplace2D.h"
#include "Operators/Render/fxDistortRGB.h"
#include "Operators/Render/fxPS2Blur.h"
#include "glsl/Program.h"

namespace lantern {
namespace {

struct NamedShader {
    const char* name;
    const char* fragmentSource;
    bool vendorSwitch; // compiled as it is and with ATI defined
};

const NamedShader kPostFxShaders[] = {
    {"ChannelMixer", ChannelMixer::kFragmentShader, false},
    {"fxContrast", fxContrast::kFragmentShader, false},
    {"fxDisplace2D", fxDisplace2D::kFragmentShader, false},
    {"fxDistortRGB", fxDistortRGB::kFragmentShader, false},
    {"fxPS2Blur horizontal", fxPS2Blur::kHorizontalShader, true},
    {"fxPS2Blur vertical", fxPS2Blur::kVerticalShader, true},
    {"RenderRadialBlur", RenderRadialBlur::kFragmentShader, true},
    {"RenderMotionBlur", RenderMotionBlur::kFragmentShader, true},
    {"DepthOfField", DepthOfField::kFragmentShader, false},
    {"RenderSSAO", RenderSSAO::kFragmentShader, false},
};

template <typename GetIv, typename GetLog> std::string infoLog(GLuint name, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    getIv(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) getLog(name, length, nullptr, log.data());
    return log;
}

class PostFxPrograms : public testing::RenderGl {};

TEST_F(PostFxPrograms, EveryShaderCompilesAndLinksInEachVariant) {
    for (const NamedShader& shader : kPostFxShaders) {
        for (bool ati : {false, true}) {
            if (ati && !shader.vendorSwitch) continue;
            SCOPED_TRACE(std::string(shader.name) + (ati ? ", ATI text" : ""));
            const std::string text = vendorVariant(shader.fragmentSource, ati);
            if (ati) {
                EXPECT_EQ(text.rfind("#version 120\n  #define ATI\n", 0), 0u);
            }
            ::testing::internal::CaptureStderr(); // the helpers print logs too
            const BuiltProgram built = buildFragmentProgram(text.c_str());
            ::testing::internal::GetCapturedStderr();
            GLint compiled = 0, linked = 0;
            gl::glGetShaderiv(built.fragmentShader, GL_COMPILE_STATUS, &compiled);
            gl::glGetProgramiv(built.program, GL_LINK_STATUS, &linked);
            EXPECT_EQ(compiled, GL_TRUE)
                << infoLog(built.fragmentShader, gl::glGetShaderiv, gl::glGetShaderInfoLog);
            EXPECT_EQ(linked, GL_TRUE) << infoLog(built.program, gl::glGetProgramiv, gl::glGetProgramInfoLog);
            gl::glDeleteProgram(built.program);
            gl::glDeleteShader(built.fragmentShader);
        }
    }
}

} // namespace
} // namespace lantern
