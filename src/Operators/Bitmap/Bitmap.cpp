#include "Operators/Bitmap/Bitmap.h"

#include <algorithm>

namespace lantern {

namespace {
bool hasPixels(int32_t width, int32_t height) { return width > 0 && height > 0; }
} // namespace

Bitmap::Bitmap(int32_t width, int32_t height) {
    if (!hasPixels(width, height)) return;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
}

void Bitmap::resize(int32_t width, int32_t height) {
    if (!hasPixels(width, height)) width = height = 0;
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // Fresh storage: a shrink should give its memory back too.
    std::vector<uint32_t> fresh(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    pixels_.swap(fresh);
}

void Bitmap::fill(uint32_t word) { std::fill(pixels_.begin(), pixels_.end(), word); }

void Bitmap::copyFrom(const Bitmap& other) {
    if (this == &other) return;
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
}

} // namespace lantern
