/*
 * Projects each pixel onto the line from start to end, turns the distance along it into an index
 * from 0 to 255 and looks the colour up. The tables are filled before the row bands start and are
 * only read there, so the bands share them. An input whose size differs from the output is treated
 * as no background.
 */
#include "Operators/Bitmap/Gradient.h"

#include <cmath>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

Gradient::Gradient(int32_t width, int32_t height) : BitmapOperator(width, height) {}

void Gradient::compute() {
    const int32_t m = mode.getValue();
    const auto s = start.getComponents();
    const auto e = end.getComponents();
    const auto c0 = startColor.getComponents();
    const auto c1 = endColor.getComponents();
    LevelTable table;
    buildLevelTable(level.getComponents(), table);
    Bitmap* background = pullInput(0);
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    if (background && (background->width() != w || background->height() != h)) background = nullptr;

    const int32_t sx = toPixels(s[0], w), sy = toPixels(s[1], h);
    const int32_t ex = toPixels(e[0], w), ey = toPixels(e[1], h);
    const int32_t lx = wrapSub(ex, sx), ly = wrapSub(ey, sy);
    const int32_t lengthSquared = wrapAdd(wrapMul(lx, lx), wrapMul(ly, ly));
    const float length =
        static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(lengthSquared))));
    const double ld = length;

    // Colour per index, and the same with alpha 0 for the outside of modes 0 and 1.
    uint32_t ramp[256], rampClear[256];
    for (int k = 0; k < 256; ++k) {
        uint32_t ch[4];
        for (int ci = 0; ci < 4; ++ci) {
            int32_t t = table.t[ci][k];
            // Each channel has its own level curve. The shift divides by 256, not 255, so blending
            // fully to 255 gives 255 * 255 >> 8 = 254.
            ch[ci] = static_cast<uint32_t>((c0[ci] * (255 - t) + c1[ci] * t) >> 8);
        }
        ramp[k] = packPixel(ch[0], ch[1], ch[2], ch[3]);
        rampClear[k] = ramp[k] & 0x00FFFFFFu;
    }
    const bool clearOutside = m == 0 || m == 1;
    // Without a background every colour goes over (0, 0, 0, 0): table that too.
    uint32_t rampOver[256], rampClearOver[256];
    // This costs 256 blends per table in place of one for each pixel.
    for (int k = 0; k < 256; ++k) {
        rampOver[k] = blendOver(ramp[k], 0u, 256);
        rampClearOver[k] = blendOver(rampClear[k], 0u, 256);
    }

    forEachRowBand(h, w, [&](int32_t first, int32_t endRow) {
        for (int32_t y = first; y < endRow; ++y) {
            // The y part of the dot product is constant along a row.
            const int32_t rowDot = wrapMul(wrapSub(y, sy), ly);
            const uint32_t* bg = background ? background->row(y) : nullptr;
            uint32_t* dst = bitmap_.row(y);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t dotValue = wrapAdd(wrapMul(wrapSub(x, sx), lx), rowDot);
                const float along = static_cast<float>(dotValue / ld);
                // Dividing by the length twice gives the fraction of the way. For a line from (0,
                // 0) to (256, 0), x = 64 gives 16384 / 256 = 64, then 64 * 255 / 256 = 63.75, so
                // index 63.
                const int32_t n = truncToInt(along * 255.0 / ld);
                int32_t k;
                bool outside = false;
                if (m == 3) {
                    // Bit 8 marks the descending stretches: 300 gives 255 - 44 = 211. It works
                    // below zero too, where -10 gives 255 - 246 = 9.
                    k = (n & 256) ? 255 - (n & 255) : n & 255;
                } else {
                    k = n < 0 ? 0 : n > 255 ? 255 : n;
                    outside = n < 0 || n > 255;
                    // The fold maps 0 and 255 to 255, and 127 and 128 to 1. It comes after the
                    // outside test, which needs the unfolded n.
                    if (m == 1) k = k <= 127 ? 255 - 2 * k : 255 - 2 * (255 - k);
                }
                const bool clear = outside && clearOutside;
                if (bg)
                    dst[x] = blendOver(clear ? rampClear[k] : ramp[k], bg[x], 256);
                else
                    dst[x] = clear ? rampClearOver[k] : rampOver[k];
            }
        }
    });
}

} // namespace lantern
