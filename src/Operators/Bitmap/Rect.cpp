#include "Operators/Bitmap/Rect.h"

#include <algorithm>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

Rect::Rect(int32_t width, int32_t height) : BitmapOperator(width, height) {}

void Rect::compute() {
    const auto pos = position.getComponents();
    const auto extent = size.getComponents();
    const uint32_t inside = packColor(color.getComponents());
    const uint32_t outside = inside & 0x00FFFFFFu;
    Bitmap* background = pullInput(0);
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    // The covered span [x0, x1) x [y0, y1); "size + 1" makes 255 reach the edge.
    const int32_t x0 = toPixels(pos[0], w), x1 = toPixels(wrapAdd(wrapAdd(pos[0], extent[0]), 1), w);
    const int32_t y0 = toPixels(pos[1], h), y1 = toPixels(wrapAdd(wrapAdd(pos[1], extent[1]), 1), h);
    // Inside columns, clipped to the bitmap (empty when x1 <= x0).
    const int32_t cx0 = std::clamp(x0, 0, w), cx1 = std::clamp(x1, cx0, w);

    if (!background || background->width() != w || background->height() != h) {
        forEachRowBand(h, w, [&](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) {
                uint32_t* out = bitmap_.row(y);
                const bool rowInside = y0 <= y && y < y1;
                if (!rowInside) {
                    std::fill(out, out + w, outside);
                    continue;
                }
                std::fill(out, out + cx0, outside);
                std::fill(out + cx0, out + cx1, inside);
                std::fill(out + cx1, out + w, outside);
            }
        });
        return;
    }

    // Over a background: both colours go through blendOver (divisor 256);
    // the outside one has alpha 0, so it keeps the background's colour.
    const BlendOverTable overInside(inside, 256), overOutside(outside, 256);
    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const uint32_t* bg = background->row(y);
            uint32_t* out = bitmap_.row(y);
            const bool rowInside = y0 <= y && y < y1;
            const int32_t a = rowInside ? cx0 : w, b = rowInside ? cx1 : w;
            for (int32_t x = 0; x < a; ++x)
                out[x] = overOutside.apply(bg[x]);
            for (int32_t x = a; x < b; ++x)
                out[x] = overInside.apply(bg[x]);
            for (int32_t x = b; x < w; ++x)
                out[x] = overOutside.apply(bg[x]);
        }
    });
}

} // namespace lantern
