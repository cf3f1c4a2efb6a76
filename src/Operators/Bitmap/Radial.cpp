#include "Operators/Bitmap/Radial.h"

#include <cmath>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

Radial::Radial(int32_t width, int32_t height) : BitmapOperator(width, height) { registerAsDependent(); }

namespace {

// A mirrored index: counts up 0..255, then down 255..0, and so on.
inline int32_t mirrored(int32_t n) { return (n & 256) ? 255 - (n & 255) : n & 255; }

} // namespace

void Radial::compute() {
    const int32_t m = mode.getValue();
    const auto c = center.getComponents();
    const float r = static_cast<float>(radius.getValue());
    const auto in = inner.getComponents();
    const auto out = outer.getComponents();
    LevelTable table;
    buildLevelTable(level.getComponents(), table);
    Bitmap* background = pullInput(0);
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    const int32_t cx = toPixels(c[0], w), cy = toPixels(c[1], h);
    if (background && (background->width() != w || background->height() != h)) background = nullptr;

    // The ramp colour of every index, all four channels.
    uint32_t ramp[256];
    for (int k = 0; k < 256; ++k) {
        uint32_t ch[4];
        for (int ci = 0; ci < 4; ++ci) {
            int32_t t = table.t[ci][k];
            ch[ci] = static_cast<uint32_t>(((255 - t) * in[ci] + t * out[ci]) >> 8);
        }
        ramp[k] = packPixel(ch[0], ch[1], ch[2], ch[3]);
    }
    const uint32_t outerClear = packPixel(out[0], out[1], out[2], 0);
    const uint32_t innerClear = packPixel(in[0], in[1], in[2], 0);
    const uint32_t outerOwn = packColor(out);
    const double rd = r;

    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const int32_t dy = wrapSub(y, cy);
            const uint32_t* bg = background ? background->row(y) : nullptr;
            uint32_t* dst = bitmap_.row(y);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t dx = wrapSub(x, cx);
                const int32_t sum = wrapAdd(wrapMul(dx, dx), wrapMul(dy, dy));
                const float d = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(sum))));
                const bool inside = d <= r;
                uint32_t p = outerClear;
                switch (m) {
                case 0:
                    if (inside) p = ramp[truncToInt(d * 255.0 / rd) & 255];
                    break;
                case 1:
                    if (inside) {
                        p = innerClear;
                    } else {
                        float e = static_cast<float>(static_cast<double>(d) - rd);
                        if (e > r) e = r;
                        p = ramp[truncToInt(e * 255.0 / rd) & 255];
                    }
                    break;
                case 2: p = inside ? ramp[truncToInt(d * 255.0 / rd) & 255] : outerOwn; break;
                case 3:
                    p = inside ? ramp[truncToInt(d * 255.0 / rd) & 255] : ramp[mirrored(truncToInt(d * 255.0 / rd))];
                    break;
                default:
                    if (!inside) p = ramp[mirrored(truncToInt(d * 255.0 / rd))];
                    break;
                }
                dst[x] = blendOver(p, bg ? bg[x] : 0u, 255);
            }
        }
    });
}

} // namespace lantern
