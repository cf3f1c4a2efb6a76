/*
 * Resamples input 0 by inverse mapping: each output pixel is turned about the centre, scaled by
 * the zoom and shifted to find its source position, and the four source pixels around that are
 * blended. The parameters and constants are worked out before the row bands start, and the bands
 * only read them. A missing, empty or differently sized input gives opaque black.
 */
#include "Operators/Bitmap/Transform2D.h"

#include <algorithm>
#include <cmath>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"
#include "math/Scalar.h"

namespace lantern {

Transform2D::Transform2D(Vector2Int size) : BitmapOperator(size.x, size.y) {}

namespace {

// 2^((1 - zoom / 512) x 10 - 5): 256 is 1.0, 0 is 32, 512 is 1/32.
float zoomFactor(int32_t zoom) {
    const double e = (1.0 - zoom / 512.0) * 10.0 - 5.0;
    // The factor scales source offsets, not the picture: at zoom 0 one output pixel steps 32
    // source pixels, so the image shrinks, while at 512 it steps 1/32 and the image is magnified.
    return static_cast<float>(std::pow(2.0, e));
}

} // namespace

void Transform2D::compute() {
    const auto t = translation.getComponents();
    const int32_t turn = rotation.getValue();
    const auto z = zoom.getComponents();
    const auto c = center.getComponents();
    Bitmap* source = pullInput(0);
    if (!source) return fillOpaqueBlack();
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    const int32_t inW = source->width(), inH = source->height();
    if (source->empty() || inW != w || inH != h) return fillOpaqueBlack();

    // The divisor is 255, so 255 is a full turn and matches 0, while 64 is about 90.35 degrees.
    const float angle = static_cast<float>(turn * 2.0 * static_cast<double>(kPi) / 255.0);
    const float cs = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sn = static_cast<float>(std::sin(static_cast<double>(angle)));
    const double zx = zoomFactor(z[0]), zy = zoomFactor(z[1]);
    const int32_t cx = toPixels(c[0], w), cy = toPixels(c[1], h);
    const int32_t tx = toPixels(t[0], w), ty = toPixels(t[1], h);
    // The 16.16 source position read by the output pixel at (cx, cy), where both rotated offsets
    // are 0.
    const int32_t baseU = wrapMul(wrapAdd(tx, cx), 65536), baseV = wrapMul(wrapAdd(ty, cy), 65536);
    // Sizes are at most 16384, so size x 65536 fits in 31 bits.
    const int32_t spanU = inW * 65536, spanV = inH * 65536;
    // For a width of 256 the mask is 0xFFFFFF: 8 bits of column above 16 bits of fraction.
    const int32_t maskU = spanU - 1, maskV = spanV - 1;
    const double c_ = cs, s_ = sn;

    // Square blocks of output: a rotated or zoomed row wanders across the
    // source, and a block keeps the source it reads in cache.
    constexpr int32_t kBlock = 32;
    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        for (int32_t by = first; by < end; by += kBlock)
            for (int32_t bx = 0; bx < w; bx += kBlock)
                for (int32_t y = by; y < std::min(by + kBlock, end); ++y) {
                    const double v = static_cast<double>(wrapSub(y, cy));
                    const double vs = v * s_, vc = v * c_;
                    uint32_t* out = bitmap_.row(y);
                    for (int32_t x = bx; x < std::min(bx + kBlock, w); ++x) {
                        const double u = static_cast<double>(wrapSub(x, cx));
                        // The rotated offsets are stored as floats, then scaled to 16.16.
                        const float ru = static_cast<float>(u * c_ - vs);
                        const float rv = static_cast<float>(u * s_ + vc);
                        // Zoom is applied after the rotation, so unequal zx and zy stretch along
                        // the source's axes, not the output's.
                        int32_t U = wrapAdd(baseU, truncToInt(65536.0 * ru * zx));
                        int32_t V = wrapAdd(baseV, truncToInt(65536.0 * rv * zy));
                        if (U < 0) U = wrapAdd(U, spanU);
                        if (V < 0) V = wrapAdd(V, spanV);
                        // ANDing with a non-negative mask gives 0 to span - 1 even if U is still
                        // negative after one added span, so the shift below yields a valid column.
                        U &= maskU;
                        V &= maskV;
                        const int32_t ix = U >> 16, iy = V >> 16;
                        uint32_t fx = static_cast<uint32_t>(U & 0xFFFF),
                                 fy = static_cast<uint32_t>(V & 0xFFFF);
                        // The last column and row drop their fraction, so the wrapped neighbour
                        // gets no weight and opposite edges do not bleed into each other.
                        if (ix == inW - 1) fx = 0;
                        if (iy == inH - 1) fy = 0;
                        const int32_t ix1 = (ix + 1) & (inW - 1), iy1 = (iy + 1) & (inH - 1);
                        const uint32_t* r0 = source->row(iy);
                        const uint32_t* r1 = source->row(iy1);
                        out[x] = bilinear(r0[ix], r0[ix1], r1[ix], r1[ix1], fx, fy);
                    }
                }
    });
}

} // namespace lantern
