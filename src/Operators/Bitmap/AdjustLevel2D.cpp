/*
 * Remaps each colour channel through a 256-entry table built from the parameters, then applies the
 * tables to the source in bands of rows. A missing source, or one whose size differs from the
 * output, gives opaque black.
 */
#include "Operators/Bitmap/AdjustLevel2D.h"

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

AdjustLevel2D::AdjustLevel2D(int32_t width, int32_t height) : BitmapOperator(width, height) {}

void AdjustLevel2D::compute() {
    const auto lo = inLow.getComponents(), hi = inHigh.getComponents();
    const auto outLo = outLow.getComponents(), outHi = outHigh.getComponents();
    LevelTable table;
    buildLevelTable(level.getComponents(), table);
    Bitmap* source = pullInput(0);
    if (!source) return fillOpaqueBlack();
    resize();

    // The whole per-channel mapping depends on one byte: table it, shifted
    // into the channel's position so a pixel is four lookups and ORs.
    uint32_t map[4][256];
    for (int c = 0; c < 4; ++c) {
        int32_t span = hi[c] - lo[c];
        // Equal input bounds would otherwise divide by zero.
        if (span == 0) span = 1;
        for (int32_t v = 0; v < 256; ++v) {
            // With lo 50 and hi 150, v = 100 gives 50 * 256 / 100 = 128. At v = hi the result is
            // 256, so the clamp must come before the table lookup.
            int32_t level01 = (v - lo[c]) * 256 / span;
            level01 = static_cast<int32_t>(clampToByte(level01));
            int32_t value = outLo[c] + (outHi[c] - outLo[c]) * table.t[c][level01] / 256;
            map[c][v] = clampToByte(value) << (8 * c);
        }
    }
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    if (source->width() != w || source->height() != h) return fillOpaqueBlack();
    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        const uint32_t* src = source->row(first);
        uint32_t* dst = bitmap_.row(first);
        // A band is walked as one run of pixels, which relies on rows lying back to back.
        const size_t n = static_cast<size_t>(end - first) * static_cast<size_t>(w);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t p = src[i];
            dst[i] = map[0][p & 0xFF] | map[1][(p >> 8) & 0xFF] | map[2][(p >> 16) & 0xFF] | map[3][p >> 24];
        }
    });
}

} // namespace lantern
