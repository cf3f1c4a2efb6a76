/*
 * Copies an input image unscaled onto a canvas whose size comes from the record, or repeats it
 * across that canvas. The size is set while the record is read and stays, since resize does
 * nothing here. compute then reduces each axis to an offset, using the same helper for columns and
 * rows, and copies pixels from there.
 */
#include "Operators/Bitmap/CanvasSize.h"

#include <algorithm>
#include <cstring>

#include "Operators/Bitmap/Canvas.h"
#include "Operators/Bitmap/PixelMath.h"

namespace lantern {

CanvasSize::CanvasSize(int32_t width, int32_t height) : BitmapOperator(width, height) {}

void CanvasSize::readParameters(ByteReader& reader) {
    Vector2Int size = readBitmapSizeFields(reader);
    // The two size fields precede the parameters in the record, so they are read before the base
    // class continues from the same reader.
    bitmap_.resize(size.x, size.y);
    BitmapOperator::readParameters(reader);
}

namespace {

struct Placement {
    int32_t destination = 0;
    int32_t source = 0;
};

// Where the copied block starts along one side.
Placement place(int32_t placement, int32_t in, int32_t out) {
    // Centred, a side of 100 on a canvas of 256 starts at (256 - 100) / 2 = 78; a side of 256 on a
    // canvas of 100 is read from 78.
    if (in < out) {
        switch (placement) {
        case 0:
            return {out - in, 0};
        case 1:
            return {(out - in) / 2, 0};
        default:
            return {0, 0};
        }
    }
    switch (placement) {
    case 1:
        return {0, (in - out) / 2};
    case 2:
        return {0, in - out};
    default:
        return {0, 0};
    }
}

// The first tile's offset along one side.
int32_t tileOffset(int32_t placement, int32_t in, int32_t out) {
    switch (placement) {
    case 0:
        return 0;
    case 1:
        return in / 2;
    default:
        return out % in;
    }
}

} // namespace

void CanvasSize::compute() {
    const int32_t ph = horizontal.getValue(), pv = vertical.getValue();
    const bool tiled = tile.getValue() != 0;
    const uint32_t color = packColor(fill.getComponents());
    Bitmap* source = pullInput(0);
    if (!source) return fillOpaqueBlack();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    const int32_t inW = source->width(), inH = source->height();

    if (!tiled) {
        bitmap_.fill(color);
        // Taking the smaller side keeps the copied block inside both bitmaps.
        const int32_t bw = std::min(inW, w), bh = std::min(inH, h);
        const Placement px = place(ph, inW, w), py = place(pv, inH, h);
        for (int32_t y = 0; y < bh; ++y)
            std::memcpy(bitmap_.row(py.destination + y) + px.destination,
                        source->row(py.source + y) + px.source, static_cast<size_t>(bw) * 4);
        return;
    }
    // An input wider than the canvas (or empty) writes nothing.
    if (source->empty() || w / inW == 0) return;
    const int32_t ox = tileOffset(ph, inW, w), oy = tileOffset(pv, inH, h);
    for (int32_t y = 0; y < h; ++y) {
        // For a power-of-two height the mask is a modulo: with inH 64 and oy 32, row 40 reads 72 &
        // 63 = 8.
        const uint32_t* src = source->row((y + oy) & (inH - 1));
        uint32_t* out = bitmap_.row(y);
        for (int32_t x = 0; x < w; ++x)
            out[x] = src[(x + ox) & (inW - 1)];
    }
}

} // namespace lantern
