#pragma once
// Blur (type 64): separable convolution with a box, tent or gaussian kernel
// of 2r + 1 taps, horizontal, vertical or both, with the window cut at the
// edges or wrapped, and an amplification (16 = 1.0). Needs input 0.
//
// Box and tent weights are small integers, so every float sum of a pass is
// an exact integer below 2^24 and any summation order gives the same bits:
// those passes keep running sums whose cost does not grow with the radius.
// Gaussian weights are not integers; those passes add the taps in order.
//
// Choices where the format leaves the result open: kernel shapes other than
// 0, 1, 2 blur with the box; the gaussian of radius 0 is the single weight 1;
// a negative radius counts as 0 and radii above kMaxBlurRadius as that; the
// result is clamped to 0..255, so a negative amplification gives 0.

#include <vector>

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

inline constexpr int32_t kMaxBlurRadius = 2048;

class Blur : public BitmapOperator {
  public:
    Blur(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 64;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& shape = addParameter<IntOperator>();     // 0 box, 1 tent, 2 gaussian
    IntOperator& direction = addParameter<IntOperator>(); // 0 horizontal, 1 vertical, 2 both
    IntOperator& wrap = addParameter<IntOperator>();      // non-zero: taps wrap around
    IntOperator& radius = addParameter<IntOperator>();
    IntOperator& amplify = addParameter<IntOperator>(); // 16 = 1.0

    // The kernel of the last update (2r + 1 weights).
    const std::vector<float>& kernel() const { return kernel_; }

  protected:
    void compute() override;

  private:
    Bitmap intermediate_; // the horizontal pass of direction 2
    std::vector<float> kernel_;
};

} // namespace lantern
