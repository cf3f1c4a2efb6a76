/*
 * Builds each output pixel by turning map values into a source position and copying the image
 * pixel found there. compute needs both inputs and an image of the output's size, and gives opaque
 * black otherwise. Rows can be split into bands because the image and the map are only read, and
 * each band writes its own rows.
 */
#include "Operators/Bitmap/Displace.h"

#include <algorithm>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

Displace::Displace(int32_t width, int32_t height) : BitmapOperator(width, height) {}

void Displace::compute() {
    const auto s = strength.getComponents();
    const int32_t mapMode = mode.getValue();
    const bool wrapped = wrap.getValue() == 1;
    Bitmap* image = pullInput(0);
    Bitmap* map = inputs.size() >= 2 ? pullInput(1) : nullptr;
    if (!image || !map) return fillOpaqueBlack();
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    if (image->width() != w || image->height() != h) return fillOpaqueBlack();
    const int32_t mw = map->width(), mh = map->height();
    if (map->empty()) return fillOpaqueBlack();

    // A map pixel at an output position (clamped to the map when it is smaller).
    auto mapAt = [&](int32_t x, int32_t y) { return map->at(std::min(x, mw - 1), std::min(y, mh - 1)); };
    // Neighbours of the height map: wrapped with the mask or clamped.
    auto side = [&](int32_t v, int32_t size) {
        // With a size of 256, the neighbour at -1 becomes 255 when wrapped and 0 when clamped.
        return wrapped ? v & (size - 1) : std::clamp(v, 0, size - 1);
    };

    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            uint32_t* out = bitmap_.row(y);
            for (int32_t x = 0; x < w; ++x) {
                int32_t sx, sy;
                if (mapMode == 0) {
                    const uint32_t m = mapAt(x, y);
                    // A channel value of 128 means no shift. Strength 64 with red 192 gives 64 *
                    // 64 >> 7 = 32, so the pixel comes from 32 columns further right.
                    sx = wrapAdd(x, wrapMul(s[0], static_cast<int32_t>(redOf(m)) - 128) >> 7);
                    sy = wrapAdd(y, wrapMul(s[1], static_cast<int32_t>(greenOf(m)) - 128) >> 7);
                } else {
                    const int32_t l = static_cast<int32_t>(redOf(mapAt(side(x - 1, w), y)));
                    const int32_t r = static_cast<int32_t>(redOf(mapAt(side(x + 1, w), y)));
                    const int32_t u = static_cast<int32_t>(redOf(mapAt(x, side(y - 1, h))));
                    const int32_t d = static_cast<int32_t>(redOf(mapAt(x, side(y + 1, h))));
                    // The integer conversion follows the subtraction for x but precedes it for y,
                    // so fractional shifts can round differently on the two axes.
                    sx = truncToInt(x - 0.1 * s[0] * (l - r));
                    sy = wrapSub(y, truncToInt(0.1 * s[1] * (u - d)));
                }
                // Brings the position back into the image before it is read; for power-of-two
                // sizes the mask is a modulo.
                if (wrapped) {
                    sx &= w - 1;
                    sy &= h - 1;
                } else {
                    sx = std::clamp(sx, 0, w - 1);
                    sy = std::clamp(sy, 0, h - 1);
                }
                out[x] = image->at(sx, sy);
            }
        }
    });
}

} // namespace lantern
