#pragma once
// The radix-2 transform behind the audio spectrum.

#include <cstdint>

#include "Operators/Array/FloatArray.h"

namespace lantern {

// Forward (negative exponent), unscaled, in-place complex transform of n
// interleaved (real, imaginary) pairs; n must be a power of two (0 and 1
// leave the data as it is). Bit reversal, then Danielson-Lanczos passes
// with the twiddle factors advanced by a trigonometric recurrence.
void complexTransform(float* data, int32_t n);

// Fills window with n Hann weights sin^2(i * pi / n), i = 0 .. n - 1.
void fillHannWindow(FloatArray& window, int32_t n);

} // namespace lantern
