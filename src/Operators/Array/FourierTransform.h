#pragma once
// The radix-2 transform behind the audio spectrum.

#include <cstdint>

#include "Operators/Array/FloatArray.h"

namespace lantern {

// Forward (negative exponent), unscaled, in-place complex transform of n
// interleaved (real, imaginary) pairs, n a power of two; 0 and 1 leave the
// data as it is, and so does any other length. Bit reversal, then Danielson-Lanczos passes
// with the twiddle factors advanced by a trigonometric recurrence.
void complexTransform(float* data, int32_t n);

// out[k] = |z_k| for count interleaved complex values z, each formed as
// sqrt(re^2 + im^2) in double and rounded to float.
void complexMagnitudes(const float* interleaved, float* out, int32_t count);

// Fills window with n Hann weights sin^2(i * pi / n), i = 0 .. n - 1.
void fillHannWindow(FloatArray& window, int32_t n);

} // namespace lantern
