#pragma once
// Bitmap: width, height and RGBA8 pixels, row 0 at the top. Each pixel is
// one 32-bit word whose bytes in memory are R, G, B, A (0xAABBGGRR read as
// a little-endian word). Every bitmap operator owns one; none is shared.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lantern {

static_assert(std::endian::native == std::endian::little, "pixel words assume little-endian byte order");

// The largest width or height a bitmap may take from a file. It keeps every
// 16.16 fixed-point coordinate (size x 65536) inside 31 bits.
inline constexpr int32_t kMaxBitmapSide = 16384;

class Bitmap {
public:
    Bitmap() = default;
    // Every byte 0 (transparent black). A width or height below 1 gives an
    // empty 0 x 0 bitmap.
    Bitmap(int32_t width, int32_t height);

    // Same size: nothing happens and the pixels stay. Another size: new
    // pixels, all opaque black; the old content is dropped.
    void resize(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    size_t pixelCount() const { return pixels_.size(); }
    bool empty() const { return pixels_.empty(); }

    uint32_t* pixels() { return pixels_.data(); }
    const uint32_t* pixels() const { return pixels_.data(); }
    uint32_t* row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t& at(int32_t x, int32_t y) { return row(y)[x]; }
    uint32_t at(int32_t x, int32_t y) const { return row(y)[x]; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }

    void fill(uint32_t word);
    // Width, height and pixels of another bitmap.
    void copyFrom(const Bitmap& other);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};

} // namespace lantern
