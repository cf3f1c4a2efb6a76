/*
 * Rescales an image by stepping through it in fixed point, with the whole pixel in the upper 16
 * bits and the fraction in the lower 16. The output size is fixed when the record is read, and
 * compute derives one step per axis from it. Row bands then sample either the nearest stored pixel
 * or a mix of four.
 */
#include "Operators/Bitmap/ImageSize.h"

#include <algorithm>

#include "Operators/Bitmap/Canvas.h"
#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"
#include "Operators/Bitmap/Transform2D.h"

namespace lantern {

ImageSize::ImageSize(int32_t width, int32_t height) : BitmapOperator(width, height) {}

void ImageSize::readParameters(ByteReader& reader) {
    Vector2Int size = readBitmapSizeFields(reader);
    bitmap_.resize(size.x, size.y);
    BitmapOperator::readParameters(reader);
}

void ImageSize::compute() {
    const int32_t mode = filter.getValue();
    Bitmap* source = pullInput(0);
    // An empty input has nothing to sample: treated like a missing one.
    if (!source || source->empty()) return fillOpaqueBlack();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    // An empty output would make the step divisions below divide by zero.
    if (bitmap_.empty()) return;
    const int32_t inW = source->width(), inH = source->height();
    // Steps in 16.16: at most 16384 x 65536 / 1, inside 31 bits.
    const int32_t sx = inW * 65536 / w, sy = inH * 65536 / h;

    if (mode == 0) {
        forEachRowBand(h, w, [&](int32_t first, int32_t end) {
            // Starting at first * sy gives the value that repeated adding from row 0 would reach,
            // so the split into bands does not change the picture.
            int32_t Y = first * sy;
            for (int32_t y = first; y < end; ++y, Y += sy) {
                // The steps are rounded down, so (h - 1) * sy stays below inH * 65536 and no clamp
                // is needed. Halving 512 rows gives a step of 131072, and row 3 reads source row
                // 6.
                const uint32_t* src = source->row(Y >> 16);
                uint32_t* out = bitmap_.row(y);
                int32_t X = 0;
                for (int32_t x = 0; x < w; ++x, X += sx)
                    out[x] = src[X >> 16];
            }
        });
    } else if (mode == 1) {
        forEachRowBand(h, w, [&](int32_t first, int32_t end) {
            int32_t Y = first * sy;
            for (int32_t y = first; y < end; ++y, Y += sy) {
                // The last source row has no row below it, so it is paired with itself.
                const int32_t iy = Y >> 16, iy1 = std::min(iy + 1, inH - 1);
                const uint32_t fy = static_cast<uint32_t>(Y & 0xFFFF);
                const uint32_t* r0 = source->row(iy);
                const uint32_t* r1 = source->row(iy1);
                uint32_t* out = bitmap_.row(y);
                int32_t X = 0;
                for (int32_t x = 0; x < w; ++x, X += sx) {
                    const int32_t ix = X >> 16, ix1 = std::min(ix + 1, inW - 1);
                    // Doubling 256 columns gives a step of 32768: x = 3 lands at 98304, which is
                    // column 1 with fraction 32768, halfway to column 2.
                    const uint32_t fx = static_cast<uint32_t>(X & 0xFFFF);
                    out[x] = bilinear(r0[ix], r0[ix1], r1[ix], r1[ix1], fx, fy);
                }
            }
        });
    }
}

} // namespace lantern
