#pragma once
// Transform2D (type 54): rotates, zooms and moves input 0 with wrap-around
// and bilinear filtering, in 16.16 fixed point. Needs input 0. On sizes
// that are not powers of two the wrap masks are not a modulo; every index
// still stays inside the image.

#include "Operators/Bitmap/BitmapOperator.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "core/CompositeOperators.h"

namespace lantern {

class Transform2D : public BitmapOperator {
  public:
    explicit Transform2D(Vector2Int size);
    static constexpr int32_t kTypeId = 54;
    int32_t typeId() const override { return kTypeId; }

    Vector2IntOperator& translation = addParameter<Vector2IntOperator>(); // 1/256 of the size
    IntOperator& rotation = addParameter<IntOperator>();                  // 0..255 = one turn
    Vector2IntOperator& zoom = addParameter<Vector2IntOperator>();        // 256 = 1.0
    Vector2IntOperator& center = addParameter<Vector2IntOperator>();      // 1/256 of the size

  protected:
    void compute() override;
};

// The bilinear sample of the 16.16 filters: p00, p10 on the top row, p01,
// p11 below, fx and fy the 16-bit fractions. Per channel:
//   top = (p00 (65536 - fx) + p10 fx) >> 16, bottom likewise,
//   out = (top (65536 - fy) + bottom fy) >> 16.
// Two channels share a 64-bit word, 32 bits apart: every product is below
// 2^24, so the lanes never carry into each other.
inline uint64_t spreadEven(uint32_t p) {
    return (p & 0xFFu) | (uint64_t(p >> 16 & 0xFFu) << 32);
}
inline uint64_t spreadOdd(uint32_t p) {
    return (p >> 8 & 0xFFu) | (uint64_t(p >> 24) << 32);
}
inline uint64_t lerpLanes(uint64_t a, uint64_t b, uint64_t f) {
    return ((a * (65536 - f) + b * f) >> 16) & 0x000000FF000000FFull;
}
inline uint32_t bilinearPaired(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                               uint32_t fy) {
    const uint64_t even = lerpLanes(lerpLanes(spreadEven(p00), spreadEven(p10), fx),
                                    lerpLanes(spreadEven(p01), spreadEven(p11), fx), fy);
    const uint64_t odd = lerpLanes(lerpLanes(spreadOdd(p00), spreadOdd(p10), fx),
                                   lerpLanes(spreadOdd(p01), spreadOdd(p11), fx), fy);
    return static_cast<uint32_t>(even) | static_cast<uint32_t>(even >> 32) << 16 |
           static_cast<uint32_t>(odd) << 8 | static_cast<uint32_t>(odd >> 32) << 24;
}

#if defined(__SSE2__)
// The same in four float lanes, one per channel. (a (65536 - f) + b f) >> 16
// is a + floor((b - a) f / 65536); (b - a) f is below 2^24 in magnitude, so
// every float step is exact.
inline __m128 channelsToFloat(uint32_t p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
    return _mm_cvtepi32_ps(v);
}
inline __m128 floorExact(__m128 v) {
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.0f)));
}
inline __m128 lerpFloor(__m128 a, __m128 b, __m128 f) {
    return _mm_add_ps(a, floorExact(_mm_mul_ps(_mm_sub_ps(b, a), f)));
}
inline uint32_t bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    const __m128 wx = _mm_set1_ps(static_cast<float>(fx) * (1.0f / 65536.0f));
    const __m128 wy = _mm_set1_ps(static_cast<float>(fy) * (1.0f / 65536.0f));
    const __m128 top = lerpFloor(channelsToFloat(p00), channelsToFloat(p10), wx);
    const __m128 bottom = lerpFloor(channelsToFloat(p01), channelsToFloat(p11), wx);
    const __m128i out = _mm_cvttps_epi32(lerpFloor(top, bottom, wy));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(out, out), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
}
#else
inline uint32_t bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    return bilinearPaired(p00, p10, p01, p11, fx, fy);
}
#endif

} // namespace lantern
