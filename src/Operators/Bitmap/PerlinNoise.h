#pragma once
// PerlinNoise (type 90): fractal value noise. Lattice values come from the
// shared integer hash noise, interpolated linearly (no smoothing curve);
// octave k doubles the frequency and multiplies the amplitude by the
// persistence. Tiling 1 blends four shifted copies so the image repeats
// seamlessly. The samples are stretched to the full low..high colour range.
//
// Choices where the format leaves the result open: when every sample is the
// same (fewer than one octave, for instance) the image is the low colour;
// more than kMaxNoiseOctaves octaves count as that many.

#include <vector>

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

inline constexpr int32_t kMaxNoiseOctaves = 256;

class PerlinNoise : public BitmapOperator {
  public:
    PerlinNoise(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 90;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& persistence = addParameter<IntOperator>(); // 0..255 = 0..1
    IntOperator& unused = addParameter<IntOperator>();      // read and kept; no effect on the output
    IntOperator& octaves = addParameter<IntOperator>();
    IntOperator& seed = addParameter<IntOperator>();
    IntOperator& tiling = addParameter<IntOperator>(); // 1: seamless
    ColorOperator& low = addParameter<ColorOperator>();
    ColorOperator& high = addParameter<ColorOperator>();

  protected:
    void compute() override;

  private:
    std::vector<float> samples_; // one per pixel, reallocated when the pixel count changes
};

} // namespace lantern
