/*
 * Holds pixels that are allocated lazily: until materialize runs, a bitmap is just a size and the
 * word its pixels would be filled with. Once storage has been needed, later resizes allocate at
 * once.
 */
#include "Operators/Bitmap/Bitmap.h"

#include <algorithm>
#include <string>

namespace lantern {

namespace {
bool hasPixels(int32_t width, int32_t height) {
    return width > 0 && height > 0;
}
} // namespace

Bitmap::Bitmap(int32_t width, int32_t height) {
    if (!hasPixels(width, height)) return;
    width_ = width;
    height_ = height;
    pendingWord_ = 0u;
}

// An empty bitmap matches its pixel count of 0 and allocates nothing. The charge comes before the
// allocation, so a refused charge leaves no pixels behind.
uint32_t* Bitmap::materialize() const {
    if (pixels_.size() != pixelCount()) {
        const std::string what = "a " + std::to_string(width_) + " x " + std::to_string(height_) + " bitmap";
        charge_ = MemoryCharge(pixelCount() * sizeof(uint32_t), what.c_str());
        pixels_.assign(pixelCount(), pendingWord_);
        everMaterialized_ = true;
    }
    return pixels_.data();
}

void Bitmap::resize(int32_t width, int32_t height) {
    if (!hasPixels(width, height)) width = height = 0;
    if (width == width_ && height == height_) return;
    // Fresh storage: a shrink should give its memory back too.
    std::vector<uint32_t>().swap(pixels_);
    charge_.release();
    width_ = width;
    height_ = height;
    // A resized bitmap starts as 0xFF000000, unlike a newly constructed one, which starts as 0.
    pendingWord_ = 0xFF000000u;
    if (everMaterialized_) materialize();
}

void Bitmap::fill(uint32_t word) {
    uint32_t* p = materialize();
    std::fill(p, p + pixelCount(), word);
}

void Bitmap::copyFrom(const Bitmap& other) {
    if (this == &other) return;
    std::vector<uint32_t>().swap(pixels_);
    charge_.release();
    width_ = other.width_;
    height_ = other.height_;
    pendingWord_ = other.pendingWord_;
    everMaterialized_ = everMaterialized_ || other.everMaterialized_;
    // A source without storage passes on only its size and pending word.
    if (other.hasPixelMemory() && !other.empty()) {
        materialize();
        std::copy(other.pixels_.begin(), other.pixels_.end(), pixels_.begin());
    }
}

} // namespace lantern
