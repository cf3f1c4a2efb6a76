#pragma once
// Shared pieces of the render GL tests: a fixture with a small hidden
// window on SDL's offscreen driver, read-back helpers, and render
// operators with fixed outputs to feed the operators under test.

#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Operators/Bitmap/BitmapOperator.h"
#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderOperator.h"
#include "glsl/GlEntryPoints.h"
#include "platform/Window.h"
#include "core/DemoContext.h"

namespace lantern::testing {

using Rgba = std::array<int, 4>;

inline uint32_t pack(Rgba c) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// Every test gets a fresh context; the render family's process-wide
// objects are released before it goes, as the player does at exit, and
// no GL error may be left behind.
class RenderGl : public ::testing::Test {
protected:
    static constexpr int kWindow = 64;

    void SetUp() override {
        DisplaySettings s;
        s.width = kWindow;
        s.height = kWindow;
        s.fullScreen = false;
        ASSERT_TRUE(window.create(s, {{}, false, false})) << window.error;
        auto missing = loadGlEntryPoints([](const char* n) { return SDL_GL_GetProcAddress(n); }, readGlStrings());
        ASSERT_TRUE(missing.empty()) << missing.front();
        demoContext().setResolution(kWindow, kWindow);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error was left behind";
        releaseRenderResources();
        EXPECT_EQ(fboTargetPool().size(), 0u);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "releasing the render resources";
        demoContext().resetTimeline();
        window.destroy();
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
        for (size_t i = 0; i < bytes.size(); i += 4) out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return out;
    }
    static Rgba texel(GLuint texture, int width, int x, int y) { return texels(GL_TEXTURE_2D, texture)[y * width + x]; }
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

    DemoWindow window;
};

// A render result with fixed pixels: an own texture of the given size,
// filled by a function of (x, y) with y = 0 the bottom row.
class FixedTexture : public RenderOperator {
public:
    template <typename F> FixedTexture(int w, int h, F colorAt) {
        width = w;
        height = h;
        std::vector<uint32_t> data(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) data[size_t(y) * w + x] = pack(colorAt(x, y));
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        clearDirty();
    }
    FixedTexture(int w, int h, Rgba c) : FixedTexture(w, h, [c](int, int) { return c; }) {}
    ~FixedTexture() override { glDeleteTextures(1, &texture_); }
    uint32_t getTexture() override { return texture_; }
    Vector2Int getSize() override { return {width, height}; }

private:
    GLuint texture_ = 0;
};

// A bitmap operator with fixed pixels (row 0 at the top).
class FixedBitmap : public BitmapOperator {
public:
    FixedBitmap(int w, int h, std::vector<uint32_t> pixels) : BitmapOperator(w, h), pixels_(std::move(pixels)) {}
    void resize() override {}

protected:
    void compute() override {
        for (size_t i = 0; i < pixels_.size(); ++i) bitmap_.pixels()[i] = pixels_[i];
    }

private:
    std::vector<uint32_t> pixels_;
};

} // namespace lantern::testing
