/*
 * Turns the red channel of an input bitmap into a normal map of the same size. A pixel takes the
 * red differences between its column and row neighbours as x and y and a constant k as z, scales
 * that vector to unit length and packs it into RGB, with its own red value in alpha. A missing
 * input, or one of another size, gives opaque black.
 */
#include "Operators/Bitmap/NormalMap.h"

#include <cmath>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

NormalMap::NormalMap(int32_t width, int32_t height) : BitmapOperator(width, height) {}

namespace {

// Neighbour index modulo (size - 1); the pixel itself below 2 pixels.
inline int32_t around(int32_t v, int32_t size, int32_t self) {
    return size < 2 ? self : v % (size - 1);
}

// Maps -1, 0 and 1 to 1, 128 and 255; NaN becomes INT32_MIN in truncToInt, whose low byte is 0.
inline uint32_t toByte(float n) {
    return static_cast<uint32_t>(truncToInt(n * 127.0 + 128.0)) & 0xFFu;
}

} // namespace

void NormalMap::compute() {
    const float s = strength.getValue();
    Bitmap* source = pullInput(0);
    if (!source) return fillOpaqueBlack();
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    if (source->width() != w || source->height() != h) return fillOpaqueBlack();
    // Strength 0 makes k infinite and inv 0: x and y become 128, and z, infinity times 0, becomes
    // byte 0.
    const float k = static_cast<float>(256.0 / s);
    // A negative strength makes k negative; negating the whole vector brings z back above 0 and
    // leaves x and y reversed.
    const bool flip = s < 0.0f;

    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const int32_t up = around(y + h - 1, h, y), down = around(y + 1, h, y);
            const uint32_t* rowUp = source->row(up);
            const uint32_t* rowDown = source->row(down);
            const uint32_t* row = source->row(y);
            uint32_t* out = bitmap_.row(y);
            for (int32_t x = 0; x < w; ++x) {
                // Adding w - 1 keeps the index non-negative, and modulo w - 1 it falls back on x:
                // with w = 5, x = 2 gives left 2 and right 3, and x = 4 gives 0 and 1, as column 0
                // does.
                const int32_t left = around(x + w - 1, w, x), right = around(x + 1, w, x);
                const float nx = static_cast<float>(static_cast<int32_t>(redOf(row[left])) -
                                                    static_cast<int32_t>(redOf(row[right])));
                const float ny = static_cast<float>(static_cast<int32_t>(redOf(rowDown[x])) -
                                                    static_cast<int32_t>(redOf(rowUp[x])));
                // Unit length: multiply by 1 / length, the length stored as a float.
                const float len =
                    static_cast<float>(std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny +
                                                 static_cast<double>(k) * k));
                const double inv = 1.0 / len;
                float ux = static_cast<float>(nx * inv), uy = static_cast<float>(ny * inv),
                      uz = static_cast<float>(k * inv);
                if (flip) {
                    ux = -ux;
                    uy = -uy;
                    uz = -uz;
                }
                out[x] = packPixel(toByte(ux), toByte(uy), toByte(uz), redOf(row[x]));
            }
        }
    });
}

} // namespace lantern
