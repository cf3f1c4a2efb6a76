#pragma once
// The one process-wide pseudo-random generator. Operators that seed it
// restart the sequence; those that only draw continue it, so results depend
// on evaluation order, as stored demos expect.

#include <cstdint>

namespace lantern {

void seedRandom(uint32_t seed);
// 0 to 32767.
int32_t nextRandom();

} // namespace lantern
