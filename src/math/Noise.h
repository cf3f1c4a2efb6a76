#pragma once
// Integer hash noise shared by the noise operators and by the mesh and
// scene operators that scatter or jitter. Values lie in (-1, 1].

#include <cstdint>

namespace lantern {

float hashNoise(int32_t n);
inline float noise1(int32_t a, int32_t b) {
    return hashNoise(static_cast<int32_t>(static_cast<uint32_t>(a) * 137u + static_cast<uint32_t>(b)));
}
inline float noise2(int32_t a, int32_t b, int32_t c) {
    return hashNoise(static_cast<int32_t>(static_cast<uint32_t>(a) * 137u + static_cast<uint32_t>(b) +
                                          static_cast<uint32_t>(c) * 57u));
}

} // namespace lantern
