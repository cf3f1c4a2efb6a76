#pragma once
// The fixture of the GL tests: every test gets a fresh context in a small
// hidden window, opened by the player's own headless start-up (SDL's
// offscreen driver, the demo's entry points), with GL error checks on.
// Before the context goes the process-wide state is reset (the render
// objects released), as the player does at exit, and no GL error may have
// been found or left behind.
//
// Test programs that include this link lantern_app.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Operators/Render/FboTarget.h"
#include "core/DemoContext.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "loader/ProcessState.h"
#include "platform/GlStartup.h"

namespace lantern::test {

using Rgba = std::array<int, 4>;

class GlFixture : public ::testing::Test {
  protected:
    static constexpr int kWindow = 64;

    void SetUp() override {
        DisplaySettings s;
        s.width = kWindow;
        s.height = kWindow;
        s.fullScreen = false;
        std::string error;
        ASSERT_TRUE(openHeadlessGl(window, s, {{}, false, false}, error)) << error;
        demoContext().setResolution(kWindow, kWindow);
        while (glGetError() != GL_NO_ERROR) {
        }
        setGlChecksEnabled(true);
        resetGlErrors();
    }
    void TearDown() override {
        expectNoGlError("by the test");
        resetProcessState();
        EXPECT_EQ(fboTargetPool().size(), 0u);
        expectNoGlError("by releasing the render resources");
        window.destroy();
    }

    // Fails with the place of the first check that found an error, and
    // on an error that no check has read yet.
    static void expectNoGlError(const char* when) {
        const GlErrorSite first = firstGlError();
        EXPECT_EQ(first.file, nullptr) << "GL error 0x" << std::hex << first.error << std::dec << " found at "
                                       << first.file << ":" << first.line;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error left " << when;
        resetGlErrors();
    }

    // One pixel of the bound read framebuffer.
    static Rgba pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    // Level 0 of a texture, bottom row first.
    static std::vector<Rgba> texels(GLenum binding, GLuint texture) {
        glBindTexture(binding, texture);
        GLint w = 0, h = 1;
        glGetTexLevelParameteriv(binding, 0, GL_TEXTURE_WIDTH, &w);
        if (binding == GL_TEXTURE_2D) glGetTexLevelParameteriv(binding, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<unsigned char> bytes(size_t(w) * size_t(h) * 4);
        glGetTexImage(binding, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(binding, 0);
        std::vector<Rgba> out;
        for (size_t i = 0; i < bytes.size(); i += 4)
            out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return out;
    }
    static Rgba texel(GLuint texture, int width, int x, int y) {
        return texels(GL_TEXTURE_2D, texture)[y * width + x];
    }
    static std::array<int, 4> viewport() {
        GLint v[4];
        glGetIntegerv(GL_VIEWPORT, v);
        return {v[0], v[1], v[2], v[3]};
    }
    static GLint boundFramebuffer() {
        GLint fb = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
        return fb;
    }
    static GLint integer(GLenum what) {
        GLint v = 0;
        glGetIntegerv(what, &v);
        return v;
    }

    DemoWindow window;
};

} // namespace lantern::test
