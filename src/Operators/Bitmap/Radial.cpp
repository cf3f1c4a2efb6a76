/*
 * Builds one table of 259 colours, then turns each pixel into a distance, the distance into a
 * table index chosen by mode, and the index into a plain lookup or a blend. Parameters, background
 * and tables are settled before the row loop starts. The row bands therefore share only data they
 * read, and each writes its own rows.
 */
#include "Operators/Bitmap/Radial.h"

#include <cmath>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

Radial::Radial(int32_t width, int32_t height) : BitmapOperator(width, height) {}

namespace {

// A mirrored index: counts up 0..255, then down 255..0, and so on.
inline int32_t mirrored(int32_t n) {
    // Bit 8 gives the direction: 255 and 256 both yield 255, 300 yields 255 - 44 = 211, and 512
    // starts again at 0.
    return (n & 256) ? 255 - (n & 255) : n & 255;
}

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
    // A background of another size is dropped, because its rows are indexed with this bitmap's
    // coordinates.
    if (background && (background->width() != w || background->height() != h)) background = nullptr;

    // The colours a pixel can take: the ramp (0..255), then the outer colour
    // with alpha 0, the inner colour with alpha 0, and the outer colour.
    enum : int32_t { kOuterClear = 256, kInnerClear = 257, kOuterOwn = 258 };
    uint32_t palette[259];
    for (int k = 0; k < 256; ++k) {
        uint32_t ch[4];
        for (int ci = 0; ci < 4; ++ci) {
            int32_t t = table.t[ci][k];
            // The weights add up to 255 but the shift divides by 256, so a channel that is 255 in
            // both colours comes out as 254.
            ch[ci] = static_cast<uint32_t>(((255 - t) * in[ci] + t * out[ci]) >> 8);
        }
        palette[k] = packPixel(ch[0], ch[1], ch[2], ch[3]);
    }
    palette[kOuterClear] = packPixel(out[0], out[1], out[2], 0);
    palette[kInnerClear] = packPixel(in[0], in[1], in[2], 0);
    palette[kOuterOwn] = packColor(out);
    // Without a background every colour goes over (0, 0, 0, 0): table that too.
    uint32_t overNothing[259];
    for (int i = 0; i < 259; ++i)
        overNothing[i] = blendOver(palette[i], 0u, 255);
    const double rd = r;

    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const int32_t dy = wrapSub(y, cy);
            const uint32_t* bg = background ? background->row(y) : nullptr;
            uint32_t* dst = bitmap_.row(y);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t dx = wrapSub(x, cx);
                const int32_t sum = wrapAdd(wrapMul(dx, dx), wrapMul(dy, dy));
                // A negative sum, possible once the products wrap, gives NaN here; that fails the
                // test below and counts as outside.
                const float d = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(sum))));
                const bool inside = d <= r;
                int32_t p = kOuterClear;
                switch (m) {
                case 0:
                    // With radius 100, distance 50 gives 127.5 and so entry 127. The mask keeps
                    // the index within the ramp whatever the conversion returns.
                    if (inside) p = truncToInt(d * 255.0 / rd) & 255;
                    break;
                case 1:
                    if (inside) {
                        p = kInnerClear;
                    } else {
                        float e = static_cast<float>(static_cast<double>(d) - rd);
                        // The ramp is one radius wide: with radius 100, distance 150 gives entry
                        // 127, and from 200 outward the index stays at 255.
                        if (e > r) e = r;
                        p = truncToInt(e * 255.0 / rd) & 255;
                    }
                    break;
                case 2:
                    p = inside ? truncToInt(d * 255.0 / rd) & 255 : kOuterOwn;
                    break;
                case 3:
                    p = inside ? truncToInt(d * 255.0 / rd) & 255 : mirrored(truncToInt(d * 255.0 / rd));
                    break;
                default:
                    // The disc itself keeps kOuterClear. Outside, with radius 100, distance 150
                    // gives 382, mirrored to 129.
                    if (!inside) p = mirrored(truncToInt(d * 255.0 / rd));
                    break;
                }
                dst[x] = bg ? blendOver(palette[p], bg[x], 255) : overNothing[p];
            }
        }
    });
}

} // namespace lantern
