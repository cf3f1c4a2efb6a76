#pragma once
// Pixel and number helpers shared by the bitmap operators. The operators
// reproduce fixed integer and floating-point steps exactly, so these say
// precisely how a value is formed:
//   - float values are computed in double and rounded to float where they
//     are stored (the operators write the casts out);
//   - float-to-int conversion truncates, and a value that has no int32
//     (NaN, infinities, out of range) becomes INT32_MIN, the x86
//     "integer indefinite" that stored demos were made with;
//   - 32-bit integer products and sums wrap around.

#include <array>
#include <cstdint>

namespace lantern {

// --- pixel words (bytes R, G, B, A; see Bitmap.h) ---

inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;

inline uint32_t packPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (r & 0xFFu) | (g & 0xFFu) << 8 | (b & 0xFFu) << 16 | (a & 0xFFu) << 24;
}
inline uint32_t channelOf(uint32_t pixel, int c) {
    return (pixel >> (8 * c)) & 0xFFu;
}
inline uint32_t redOf(uint32_t p) {
    return p & 0xFFu;
}
inline uint32_t greenOf(uint32_t p) {
    return (p >> 8) & 0xFFu;
}
inline uint32_t blueOf(uint32_t p) {
    return (p >> 16) & 0xFFu;
}
inline uint32_t alphaOf(uint32_t p) {
    return p >> 24;
}
inline uint32_t packColor(const std::array<uint8_t, 4>& c) {
    return packPixel(c[0], c[1], c[2], c[3]);
}

// --- numbers ---

// Truncation toward zero with the x86 result for values without an int32.
inline int32_t truncToInt(double v) {
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return INT32_MIN;
}

inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Signed division truncating toward zero that cannot trap: x / 0 gives 0 and
// INT32_MIN / -1 wraps to INT32_MIN.
inline int32_t safeDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return wrapSub(0, a);
    return a / b;
}

// A position in 1/256 of a bitmap side, in pixels: p x size / 256 in 32-bit
// integers, the division truncating toward zero.
inline int32_t toPixels(int32_t p, int32_t size) {
    return wrapMul(p, size) / 256;
}

// x / d for 0 <= x <= 65025 and 1 <= d <= 255, exactly, by a multiply and
// a shift: with m = floor(2^32 / d) + 1 the error term x (m d - 2^32) / 2^32
// stays below 1 / d. For the per-pixel divisions by a weight.
struct SmallReciprocals {
    uint64_t m[256];
    constexpr SmallReciprocals() : m{} {
        for (uint64_t d = 1; d < 256; ++d)
            m[d] = (uint64_t(1) << 32) / d + 1;
    }
};
inline constexpr SmallReciprocals kSmallReciprocals{};
inline uint32_t divideSmall(uint32_t x, uint32_t d) {
    return static_cast<uint32_t>((static_cast<uint64_t>(x) * kSmallReciprocals.m[d]) >> 32);
}

// Byte clamp of an int: below 0 gives 0, above 255 gives 255.
inline uint32_t clampToByte(int32_t v) {
    return v < 0 ? 0u : v > 255 ? 255u : static_cast<uint32_t>(v);
}

// --- levelTable ---

// Four tables of 256 entries, one per channel R, G, B, A, built from the
// bytes of one colour: byte b gives the exponent g = b / 128 (128 = 1.0);
// above 1 the exponent becomes g^(4g), which joins at 1 and darkens hard
// (255 gives about 243). Entry i is trunc((i / 256)^g x 256): 128 is the
// identity, 0 gives 256 everywhere.
struct LevelTable {
    int32_t t[4][256];
};
void buildLevelTable(const std::array<uint8_t, 4>& level, LevelTable& out);

// --- blendOver ---

// Composites a generated colour P over a background pixel Q (the alpha-over
// rule of the generators). divisor is 256 (Rect, Gradient: a shift by 8) or
// 255 (Radial: a signed division).
uint32_t blendOver(uint32_t p, uint32_t q, int32_t divisor);

// blendOver for one fixed colour P over many backgrounds: everything that
// depends only on P and the background alpha is tabled once, so a pixel
// costs three multiply-shift divisions by 255. Gives exactly blendOver.
class BlendOverTable {
  public:
    BlendOverTable(uint32_t p, int32_t divisor);
    uint32_t apply(uint32_t q) const {
        const Entry& e = entries_[alphaOf(q)];
        uint32_t keep = e.keep;
        uint32_t r = e.term[0] + redOf(q) * keep / 255u;
        uint32_t g = e.term[1] + greenOf(q) * keep / 255u;
        uint32_t b = e.term[2] + blueOf(q) * keep / 255u;
        return packPixel(r, g, b, e.alpha);
    }

  private:
    struct Entry {
        uint32_t term[3]; // P x 255 x k / 65025 per colour channel
        uint32_t keep;    // 255 - k
        uint32_t alpha;   // result alpha
    };
    Entry entries_[256];
};

} // namespace lantern
