#include "Operators/Bitmap/BitmapOperator.h"

#include "Operators/Bitmap/PixelMath.h"

namespace lantern {

void BitmapOperator::update() {
    if (!isDirty()) return;
    // The pixels are made on the first computation, not at construction:
    // from here on resizes allocate at once (see Bitmap).
    bitmap_.materialize();
    // Asked every time, so that what the computation reads is recorded.
    const bool same = sameAsLastComputation();
    if (!computed_ || !same) {
        compute();
        contentChanged();
    }
    computed_ = true;
    clearDirty();
}

void BitmapOperator::contentChanged() {
    static uint64_t last = 0;
    content_ = ++last;
}

void BitmapOperator::invalidate() {
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    resize();
    if (bitmap_.width() != w || bitmap_.height() != h) {
        // New pixels, opaque black: whatever was computed is gone.
        computed_ = false;
        contentChanged();
    }
    Operator::invalidate();
}

void BitmapOperator::resize() {
    if (BitmapOperator* in = bitmapInput(0)) {
        const Bitmap& source = in->outputBitmap();
        bitmap_.resize(source.width(), source.height());
    } else {
        bitmap_.resize(kDefaultBitmapSize.x, kDefaultBitmapSize.y);
    }
}

void BitmapOperator::compute() {
    fillOpaqueBlack();
}

Bitmap* BitmapOperator::pullInput(int32_t i) {
    BitmapOperator* in = bitmapInput(i);
    if (!in) return nullptr;
    if (in->isDirty()) in->update();
    return &in->getBitmap();
}

void BitmapOperator::fillOpaqueBlack() {
    resize();
    bitmap_.fill(kOpaqueBlack);
}

} // namespace lantern
