#pragma once
// Helpers shared by the bitmap tests: a bitmap source with fixed content,
// pixel construction and checksums (data paths and files: TestKit.h).

#include <cstdint>
#include <string>
#include <vector>

#include "FixedBitmap.h"
#include "Operators/Bitmap/BitmapOperator.h"
#include "Operators/Bitmap/PixelMath.h"
#include "TestKit.h"

namespace lantern::test {

inline uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return packPixel(r, g, b, a);
}

// A bitmap of deterministic, varied pixels (all four channels).
inline Bitmap patternBitmap(int32_t w, int32_t h, uint32_t seed = 1) {
    Bitmap b(w, h);
    uint32_t s = seed;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            b.at(x, y) = s;
        }
    return b;
}

// FNV-1a over width, height and the pixel bytes.
inline uint64_t checksum(const Bitmap& b) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint8_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (int32_t v : {b.width(), b.height()})
        for (int k = 0; k < 4; ++k)
            mix(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    const uint8_t* p = b.bytes();
    for (size_t i = 0; i < b.pixelCount() * 4; ++i)
        mix(p[i]);
    return h;
}

} // namespace lantern::test
