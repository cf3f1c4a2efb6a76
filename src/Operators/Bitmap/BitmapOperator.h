#pragma once
// BitmapOperator: an operator whose output is a Bitmap. Filters read the
// bitmap of input 0 and write their own; generators may use input 0 as a
// background or only for its size.
//
// Sizing rule (resize): the output takes the size of input 0's bitmap when
// there is an input, otherwise 512 x 512. Canvas, CanvasSize, ImageSize and
// ExternalBitmap own their size instead.
//
// update() recomputes only while dirty: it runs compute() and clears the
// flag. compute() of the base class resizes and fills opaque black; that is
// also what an operator does when it lacks the inputs it needs.

#include <cstdint>

#include "Operators/Bitmap/Bitmap.h"
#include "core/Operator.h"
#include "math/Vector.h"

namespace lantern {

// The size of every bitmap without an input. Never changed at run time.
inline constexpr Vector2Int kDefaultBitmapSize{512, 512};
// The construction size of AdjustLevel2D, Blur and the noise generators.
inline constexpr Vector2Int kSmallBitmapSize{256, 256};

class BitmapOperator : public Operator {
  public:
    BitmapOperator(int32_t width, int32_t height) : bitmap_(width, height) {}

    void update() override;
    // Resizes first, so a consumer sees the new size at once.
    void invalidate() override;

    // The output bitmap as the operator itself uses it (resize reads input
    // 0's size through this).
    virtual Bitmap& outputBitmap() { return bitmap_; }
    // The output bitmap as consumers read it.
    virtual Bitmap& getBitmap() { return bitmap_; }
    virtual void resize();

    // Counts the changes of the output pixels: raised by every computation
    // and by a resize that dropped them, not by an invalidation after which
    // the pixels turned out the same.
    uint64_t contentVersion() const { return content_; }

  protected:
    // True when computing now would give exactly the pixels the bitmap
    // holds from the last computation; update() then keeps them. The base
    // cannot tell.
    virtual bool sameAsLastComputation() { return false; }

    // One recomputation; called by update() while dirty.
    virtual void compute();

    // Input i when it is a bitmap operator, else null.
    BitmapOperator* bitmapInput(int32_t i) const { return inputAs<BitmapOperator>(i); }
    // Brings input i up to date when it is dirty and returns its bitmap
    // (null when input i is absent or not a bitmap operator).
    Bitmap* pullInput(int32_t i);
    // The base behaviour: resize, then every pixel opaque black.
    void fillOpaqueBlack();

    Bitmap bitmap_;

  private:
    void contentChanged();

    uint64_t content_ = 0;
    bool computed_ = false; // the pixels hold a computation's result
};

} // namespace lantern
