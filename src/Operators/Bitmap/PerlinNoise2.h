#pragma once
// PerlinNoise2 (type 59): fractal gradient noise over octaves first..last.
// The permutation and gradient tables are process-wide and rebuilt from the
// shared random generator on every update of any instance; entry 256 of the
// permutation carries over from the previous build, so outputs depend on
// which instance was built before.
//
// More than kMaxNoiseOctaves octaves count as that many (the format leaves
// such counts without a useful result).

#include <cstdint>

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class PerlinNoise2 : public BitmapOperator {
  public:
    PerlinNoise2(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 59;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& firstOctave = addParameter<IntOperator>();
    IntOperator& lastOctave = addParameter<IntOperator>();
    IntOperator& seed = addParameter<IntOperator>();
    ColorOperator& low = addParameter<ColorOperator>();
    ColorOperator& high = addParameter<ColorOperator>();

  protected:
    void compute() override;
};

// The shared tables (514 entries each), for tests.
struct GradientNoiseTables {
    int32_t permutation[514];
    float gradient[514][3];
};
const GradientNoiseTables& gradientNoiseTables();
// Rebuilds the shared tables from the random generator (seeded by the caller).
void buildGradientNoiseTables();
// Back to the state before the first build (every entry 0), for tests.
void resetGradientNoiseTables();
// The noise function of the shared tables at (x, y, z), times 1.5.
float gradientNoise(float x, float y, float z);

} // namespace lantern
