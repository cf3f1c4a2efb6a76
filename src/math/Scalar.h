#pragma once
// Scalar helpers shared by every operator family.

#include <cstdint>

namespace lantern {

// Tolerance of the comparison operators.
inline constexpr float epsilon = 0.001f;
// Degrees-to-radians and window constructions use this rounded pi, not the
// exact value; stored files were tuned against it.
inline constexpr float kPi = 3.1416f;

// Halves round away from zero. Values past the int range saturate at its
// ends and NaN gives 0: a float source may carry anything, and converting
// an out-of-range value directly is undefined.
inline int32_t nearestInt(double x) {
    const double r = x > 0 ? x + 0.5 : x - 0.5;
    if (!(r == r)) return 0;
    if (r >= 2147483648.0) return INT32_MAX;
    if (r <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

inline void clampFloat(float& v, float low, float high) {
    if (v < low) v = low;
    if (v > high) v = high;
}
inline void clampInt(int32_t& v, int32_t low, int32_t high) {
    if (v < low) v = low;
    if (v > high) v = high;
}
inline void clampByte(int32_t& v) {
    if (v < 0) v = 0;
    if (v >= 256) v = 255;
}
// Zero counts as a power of two, as the masks built from it expect.
inline bool isPowerOfTwo(int32_t n) {
    return (n & (n - 1)) == 0;
}

inline bool nearlyEqual(float a, float b) {
    return (a > b ? a - b : b - a) < epsilon;
}
inline bool lessThan(float a, float b) {
    return b > a + epsilon;
}
inline bool notLessThan(float a, float b) {
    return !lessThan(a, b);
}
inline bool greaterThan(float a, float b) {
    return !(b > a + epsilon) && !nearlyEqual(a, b);
}
inline bool notGreaterThan(float a, float b) {
    return (b > a + epsilon) || nearlyEqual(a, b);
}

} // namespace lantern
