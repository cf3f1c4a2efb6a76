/*
 * Steps one shared linear congruential state, wrapping at 32 bits, and returns bits 16-30.
 */
#include "math/Random.h"

namespace lantern {

namespace {
uint32_t state = 0;
}

void seedRandom(uint32_t seed) {
    state = seed;
}

int32_t nextRandom() {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

} // namespace lantern
