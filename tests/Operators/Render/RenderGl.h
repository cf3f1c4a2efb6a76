#pragma once
// Shared pieces of the render GL tests: the GL fixture, and render and
// bitmap operators with fixed outputs to feed the operators under test.

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "FixedBitmap.h"
#include "GlFixture.h"
#include "Operators/Bitmap/BitmapOperator.h"
#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderOperator.h"

namespace lantern::testing {

// The shared GL fixture and its pixel type, from the test kit.
using test::GlFixture;
using test::Rgba;

inline uint32_t pack(Rgba c) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// The render tests run on the shared GL fixture.
using RenderGl = GlFixture;

// A render result with fixed pixels: an own texture of the given size,
// filled by a function of (x, y) with y = 0 the bottom row.
class FixedTexture : public RenderOperator {
  public:
    template <typename F> FixedTexture(int w, int h, F colorAt) {
        width = w;
        height = h;
        std::vector<uint32_t> data(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data[size_t(y) * w + x] = pack(colorAt(x, y));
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
    // By default the image cannot tell whether its picture changed (a new
    // count on every call); with knowsItsPicture it reports the count of
    // its last pictureDrawn.
    uint64_t pictureVersion() override {
        return knowsItsPicture ? ownPictureVersion() : RenderOperator::pictureVersion();
    }
    void pictureDrawn() { pictureChanged(); }
    bool knowsItsPicture = false;

  private:
    GLuint texture_ = 0;
};

using test::FixedBitmap;

} // namespace lantern::testing
