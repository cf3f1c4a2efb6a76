#pragma once
// Bitmap: width, height and RGBA8 pixels, row 0 at the top. Each pixel is
// one 32-bit word whose bytes in memory are R, G, B, A (0xAABBGGRR read as
// a little-endian word). Every bitmap operator owns one; none is shared.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MemoryBudget.h"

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
    Bitmap(const Bitmap& other) { copyFrom(other); }
    Bitmap& operator=(const Bitmap& other) {
        copyFrom(other);
        return *this;
    }
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    // Same size: nothing happens and the pixels stay. Another size: new
    // pixels, all opaque black; the old content is dropped.
    void resize(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    size_t pixelCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
    bool empty() const { return pixelCount() == 0; }

    uint32_t* pixels() { return materialize(); }
    const uint32_t* pixels() const { return materialize(); }
    uint32_t* row(int32_t y) { return materialize() + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int32_t y) const { return materialize() + static_cast<size_t>(y) * width_; }
    uint32_t& at(int32_t x, int32_t y) { return row(y)[x]; }
    uint32_t at(int32_t x, int32_t y) const { return row(y)[x]; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(materialize()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(materialize()); }

    void fill(uint32_t word);
    // Width, height and pixels of another bitmap.
    void copyFrom(const Bitmap& other);

    // Pixel memory exists only from the first access on: a file may create
    // thousands of bitmap operators that are validated but never computed.
    // The memory is charged to the process's memory budget first
    // (MemoryBudgetExceeded when it does not fit). Once a bitmap has had
    // pixels, resizing allocates at once, so the rows of a computation can
    // be shared between threads without a first access racing.
    bool hasPixelMemory() const { return pixels_.size() == pixelCount(); }
    uint32_t* materialize() const;

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    // The value of every pixel while the memory is not made yet.
    uint32_t pendingWord_ = 0;
    mutable bool everMaterialized_ = false;
    mutable std::vector<uint32_t> pixels_;
    mutable MemoryCharge charge_;
};

} // namespace lantern
