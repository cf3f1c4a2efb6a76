#include "math/Noise.h"

namespace lantern {

float hashNoise(int32_t n) {
    // Wrap-around 32-bit arithmetic, done unsigned to keep it defined.
    uint32_t u = static_cast<uint32_t>(n);
    u ^= u << 13;
    uint32_t v = (u * (u * u * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<float>(1.0 - static_cast<double>(v) / 1073741824.0);
}

} // namespace lantern
