/*
 * Blends layers one after another onto a copy of the base image, in place. compute picks one
 * blendRows instance from a table by colour function, alpha rule and clamping, then runs it over
 * the overlap of each layer in bands of rows. Within a row, blendPixel applies the alpha rule and
 * calls colorFn, while the normal function under alpha rule 0 takes the shorter normalOver path.
 * The weights travel in a Context from pixel to pixel, and through weights_ from layer to layer
 * and from one compute to the next.
 */
#include "Operators/Bitmap/Merge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

Merge::Merge(int32_t width, int32_t height) : BitmapOperator(width, height) {}

namespace {

// These counts size the table; makeTable repeats them as the literals 14 and 7, so they must
// change together.
constexpr int kColorFunctions = 15;
constexpr int kAlphaFunctions = 7;

inline int32_t divide(int32_t x, int32_t d) {
    // 65025 is 255 * 255, the largest product of two bytes. Other operands, including a zero
    // divisor, go to safeDiv.
    if (d >= 1 && d <= 255 && x >= 0 && x <= 65025)
        return static_cast<int32_t>(divideSmall(static_cast<uint32_t>(x), static_cast<uint32_t>(d)));
    return safeDiv(x, d);
}

// Blending writes the weights, so each band works on its own copy of this struct.
struct Context {
    Merge::Weights w;
    std::array<uint8_t, 4> first, second;
};

// f(x, y): x from the base, y from the layer, c the channel (for threshold).
template <int F> inline int32_t colorFn(int32_t x, int32_t y, int c, const Context& ctx) {
    if constexpr (F == 0) {
        // beta is the layer's share of the colour. Layer alpha 128 over an opaque base gives Wr
        // 255 and beta 128; over a transparent base Wr is 129 and beta 32640 / 129 = 253, so the
        // layer's colour dominates. A zero Wr keeps the base colour.
        const int32_t beta = ctx.w.result == 0 ? 0 : divide(wrapMul(ctx.w.layer, 255), ctx.w.result);
        return wrapMul(255 - beta, x) / 255 + wrapMul(wrapMul(beta, y), 255) / 65025;
    } else if constexpr (F == 1) {
        // The shift divides by 256, so 255 times 255 gives 254.
        return (x * y) >> 8;
    } else if constexpr (F == 2) {
        return 255 - (((255 - y) * (255 - x)) >> 8);
    } else if constexpr (F == 3) {
        // The base channel picks the branch: with y = 128, x = 64 gives 64 and x = 200 gives 255 -
        // (127 * 55 >> 7) = 201.
        return x >= 128 ? 255 - (((255 - y) * (255 - x)) >> 7) : (x * y) >> 7;
    } else if constexpr (F == 4) {
        // The test avoids a zero divisor. Results can pass 255, as x = y = 200 gives 51200 / 55 =
        // 930, and are brought into a byte by store.
        return y == 255 ? 255 : x * 256 / (255 - y);
    } else if constexpr (F == 5) {
        return x + y;
    } else if constexpr (F == 6) {
        return x - y;
    } else if constexpr (F == 7) {
        return x & y;
    } else if constexpr (F == 8) {
        return x | y;
    } else if constexpr (F == 9) {
        return x ^ y;
    } else if constexpr (F == 10) {
        return y != 0 ? x % y : x;
    } else if constexpr (F == 11) {
        return std::min(x, y);
    } else if constexpr (F == 12) {
        return std::max(x, y);
    } else if constexpr (F == 13) {
        return std::abs(x - y);
    } else {
        // The choice is made per channel, so one pixel can mix parts of both constants.
        return y < x ? ctx.first[c] : ctx.second[c];
    }
}

// 300 becomes 255 when clamped and 44 when only the low byte is kept; -10 becomes 0 or 246.
template <bool Clamp> inline uint32_t store(int32_t v) {
    if constexpr (Clamp) return clampToByte(v);
    return static_cast<uint32_t>(v) & 0xFFu;
}

// One pixel of the overlap: a base, b layer.
template <int F, int A, bool Clamp> inline uint32_t blendPixel(uint32_t a, uint32_t b, Context& ctx) {
    const int32_t aa = static_cast<int32_t>(alphaOf(a)), ba = static_cast<int32_t>(alphaOf(b));
    int32_t out[4];
    auto mixed = [&](int c) {
        const int32_t ac = static_cast<int32_t>(channelOf(a, c)), bc = static_cast<int32_t>(channelOf(b, c));
        // The function's result is weighted by the layer's alpha and the base by the remainder.
        // Each term is shifted on its own, so an opaque layer turns a result of 200 into 255 * 200
        // >> 8 = 199.
        return (wrapMul(ba, colorFn<F>(ac, bc, c, ctx)) >> 8) + (((255 - ba) * ac) >> 8);
    };
    auto plain = [&](int c) {
        return colorFn<F>(static_cast<int32_t>(channelOf(a, c)), static_cast<int32_t>(channelOf(b, c)), c,
                          ctx);
    };
    if constexpr (A == 0) {
        // The weights must be set before the colours, because colour function 0 reads them.
        ctx.w.result = 255 - ((255 - ba) * (255 - aa)) / 256;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c)
            out[c] = mixed(c);
        out[3] = ctx.w.result;
    } else if constexpr (A == 1) {
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<int32_t>(channelOf(a, c));
        // Only alpha goes through the colour function. The weights are read as an earlier pixel
        // left them.
        out[3] = colorFn<F>(aa, ba, 3, ctx);
    } else if constexpr (A == 2) {
        ctx.w.result = 255 - ((255 - ba) * (255 - aa)) / 256;
        ctx.w.layer = ba;
        // Wr is set twice on purpose of order: the function applied to alpha sees the combined
        // alpha, and the colours after it see that function's result.
        ctx.w.result = colorFn<F>(aa, ba, 3, ctx);
        for (int c = 0; c < 3; ++c)
            out[c] = plain(c);
        out[3] = ctx.w.result;
    } else if constexpr (A == 3) {
        ctx.w.result = (aa * ba) >> 8;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c)
            out[c] = plain(c);
        out[3] = ctx.w.result;
    } else if constexpr (A == 4) {
        ctx.w.result = aa;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c)
            out[c] = mixed(c);
        out[3] = aa;
    } else if constexpr (A == 5) {
        // Equal weights make beta 255 for colour function 0, so the layer's colour replaces the
        // base; with layer alpha 0, beta is 0 and the base colour stays.
        ctx.w.result = ba;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c)
            out[c] = plain(c);
        out[3] = ba;
    } else {
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<int32_t>(channelOf(a, c));
        // The layer's red acts as a mask on the base alpha: 128 * 128 / 255 = 64. The colour
        // function is not used here.
        out[3] = aa * static_cast<int32_t>(redOf(b)) / 255;
    }
    return store<Clamp>(out[0]) | store<Clamp>(out[1]) << 8 | store<Clamp>(out[2]) << 16 |
           store<Clamp>(out[3]) << 24;
}

// The overlap of a layer with the result: rows [y0, y1) and columns
// [x0, x1) of the result, read from the layer at (x - lx, y - ly).
struct Region {
    int32_t x0, x1, y0, y1, lx, ly;
};

// The normal function under alpha rule 0, the common "layer over base":
// there Wr >= Wl, so beta stays in 0..255 and every term is a non-negative
// value below 65536; unsigned arithmetic gives the same quotients, and
// beta x y x 255 / 65025 is beta x y / 255 (65025 = 255 x 255).
inline uint32_t normalOver(uint32_t a, uint32_t b, Context& ctx) {
    const uint32_t aa = alphaOf(a), ba = alphaOf(b);
    const uint32_t wr = 255 - ((255 - ba) * (255 - aa) >> 8);
    const uint32_t beta = wr == 0 ? 0 : divideSmall(ba * 255, wr);
    const uint32_t keepBase = 255 - beta, keepLayer = 255 - ba;
    uint32_t out = wr << 24;
    for (int c = 0; c < 24; c += 8) {
        const uint32_t x = (a >> c) & 0xFF, y = (b >> c) & 0xFF;
        const uint32_t f = keepBase * x / 255 + beta * y / 255;
        out |= (((ba * f) >> 8) + ((keepLayer * x) >> 8)) << c;
    }
    // The weights are stored even though this function does not read them back, since a later
    // compute may use alpha rule 1 with the normal function.
    ctx.w.result = static_cast<int32_t>(wr);
    ctx.w.layer = static_cast<int32_t>(ba);
    return out;
}

#if defined(__SSE2__)
// normalOver for eight pixels at once in 16-bit lanes (every product is at
// most 65025). floor(v / 255) = (v + 1 + (v >> 8)) >> 8 for v <= 65025.
inline __m128i div255(__m128i v) {
    // At the top of the range, 65025 + 1 + 254 = 65280 still fits 16 bits and gives 255.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
}
// Channel at bit shift s of eight pixels as 16-bit lanes.
inline __m128i channelPlane(__m128i p0, __m128i p1, int s) {
    const __m128i mask = _mm_set1_epi32(0xFF);
    const __m128i lo = _mm_and_si128(_mm_srl_epi32(p0, _mm_cvtsi32_si128(s)), mask);
    const __m128i hi = _mm_and_si128(_mm_srl_epi32(p1, _mm_cvtsi32_si128(s)), mask);
    // The pack saturates as signed 16-bit, which leaves values up to 255 unchanged.
    return _mm_packs_epi32(lo, hi);
}
// Reads and rewrites eight pixels of dst without touching any Context, so the caller has to record
// the weights itself.
void normalOver8(uint32_t* dst, const uint32_t* src) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4));
    const __m128i full = _mm_set1_epi16(255);
    const __m128i aa = channelPlane(a0, a1, 24), ba = channelPlane(b0, b1, 24);
    const __m128i keepLayer = _mm_sub_epi16(full, ba);
    const __m128i wr =
        _mm_sub_epi16(full, _mm_srli_epi16(_mm_mullo_epi16(keepLayer, _mm_sub_epi16(full, aa)), 8));
    alignas(16) uint16_t wrs[8], bas[8], betas[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(wrs), wr);
    _mm_store_si128(reinterpret_cast<__m128i*>(bas), ba);
    // SSE2 has no integer division, so the eight quotients are worked out one by one through
    // aligned arrays.
    for (int i = 0; i < 8; ++i)
        betas[i] = wrs[i] == 0 ? 0 : static_cast<uint16_t>(divideSmall(bas[i] * 255u, wrs[i]));
    const __m128i beta = _mm_load_si128(reinterpret_cast<const __m128i*>(betas));
    const __m128i keepBase = _mm_sub_epi16(full, beta);
    // The lanes are widened to 32 bits first, since a shift by 24 would push the value out of a
    // 16-bit lane.
    __m128i outLo = _mm_slli_epi32(_mm_unpacklo_epi16(wr, _mm_setzero_si128()), 24);
    __m128i outHi = _mm_slli_epi32(_mm_unpackhi_epi16(wr, _mm_setzero_si128()), 24);
    for (int c = 0; c < 3; ++c) {
        const __m128i x = channelPlane(a0, a1, 8 * c), y = channelPlane(b0, b1, 8 * c);
        const __m128i f =
            _mm_add_epi16(div255(_mm_mullo_epi16(keepBase, x)), div255(_mm_mullo_epi16(beta, y)));
        // The two alpha factors add up to 255, so the sum is at most 254 and cannot spill into the
        // next channel when the planes are joined.
        const __m128i o = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(ba, f), 8),
                                        _mm_srli_epi16(_mm_mullo_epi16(keepLayer, x), 8));
        outLo = _mm_or_si128(
            outLo, _mm_sll_epi32(_mm_unpacklo_epi16(o, _mm_setzero_si128()), _mm_cvtsi32_si128(8 * c)));
        outHi = _mm_or_si128(
            outHi, _mm_sll_epi32(_mm_unpackhi_epi16(o, _mm_setzero_si128()), _mm_cvtsi32_si128(8 * c)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), outLo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4), outHi);
}
#endif

template <int F, int A, bool Clamp>
void blendRows(Bitmap& result, const Bitmap& layer, const Region& reg, int32_t first, int32_t end,
               Context& ctx) {
    // Clamp plays no part on this path, because the results already fit a byte.
    if constexpr (F == 0 && A == 0) {
        for (int32_t y = first; y < end; ++y) {
            uint32_t* dst = result.row(y);
            // Shifting the pointer by lx lets one x index both the layer and the result.
            const uint32_t* src = layer.row(y - reg.ly) - reg.lx;
            int32_t x = reg.x0;
#if defined(__SSE2__)
            // The weights the row's last pixel leaves behind, from its base
            // before blending.
            normalOver(dst[reg.x1 - 1], src[reg.x1 - 1], ctx);
            // A row of 19 pixels takes two steps of eight and leaves three for the scalar loop.
            // With a multiple of eight that loop does not run, which is why the weights are taken
            // beforehand.
            for (; x + 8 <= reg.x1; x += 8)
                normalOver8(dst + x, src + x);
#endif
            for (; x < reg.x1; ++x)
                dst[x] = normalOver(dst[x], src[x], ctx);
        }
        return;
    }
    for (int32_t y = first; y < end; ++y) {
        uint32_t* dst = result.row(y);
        const uint32_t* src = layer.row(y - reg.ly);
        // Pixels go from left to right, as some alpha rules read weights that an earlier pixel
        // set.
        for (int32_t x = reg.x0; x < reg.x1; ++x)
            dst[x] = blendPixel<F, A, Clamp>(dst[x], src[x - reg.lx], ctx);
    }
}

using BlendRowsFn = void (*)(Bitmap&, const Bitmap&, const Region&, int32_t, int32_t, Context&);

template <int F, int A, bool Clamp> constexpr BlendRowsFn entry() {
    return &blendRows<F, A, Clamp>;
}

template <int... I> constexpr auto makeTable(std::integer_sequence<int, I...>) {
    // Index = (F x 7 + A) x 2 + clamp.
    return std::array<BlendRowsFn, sizeof...(I)>{entry<I / 14, (I / 2) % 7, (I % 2) == 1>()...};
}
constexpr auto kBlendTable =
    makeTable(std::make_integer_sequence<int, kColorFunctions * kAlphaFunctions * 2>());

} // namespace

void Merge::compute() {
    const int32_t cm = colorMode.getValue(), am = alphaMode.getValue();
    const bool clamped = clamp.getValue() != 0;
    Context ctx;
    ctx.first = firstConstant.getComponents();
    ctx.second = secondConstant.getComponents();
    const auto off = offset.getComponents();
    Bitmap* base = pullInput(0);
    if (!base) return fillOpaqueBlack();
    resize();
    if (base->width() != bitmap_.width() || base->height() != bitmap_.height()) return fillOpaqueBlack();
    // The base is copied because blending overwrites bitmap_. With a single input, this copy is
    // the whole result.
    if (!bitmap_.empty()) std::memcpy(bitmap_.pixels(), base->pixels(), bitmap_.pixelCount() * 4);
    if (inputs.size() < 2) return;

    // A mode outside the range keeps the last valid choice, which starts at 0, so the table index
    // stays in bounds.
    if (cm >= 0 && cm < kColorFunctions) colorFunction_ = cm;
    if (am >= 0 && am < kAlphaFunctions) alphaFunction_ = am;
    for (int32_t i = 1; i < inputs.size(); ++i)
        pullInput(i);

    const BlendRowsFn blend =
        kBlendTable[(colorFunction_ * kAlphaFunctions + alphaFunction_) * 2 + (clamped ? 1 : 0)];
    const int32_t aw = bitmap_.width(), ah = bitmap_.height();
    for (int32_t i = 1; i < inputs.size(); ++i) {
        BitmapOperator* in = bitmapInput(i);
        if (!in) continue;
        const Bitmap& layer = in->getBitmap();
        const int32_t bw = layer.width(), bh = layer.height();
        // A 64 wide layer on 256 with offset 10 starts at 96 + 10 = 106. Clamping keeps x0 + bw
        // from overflowing on huge offsets, and the inner max keeps the upper bound from falling
        // below the lower one when both widths are 0.
        const int32_t x0 = std::clamp(wrapAdd((aw - bw) / 2, off[0]), -bw, std::max(aw - 1, -bw));
        const int32_t y0 = std::clamp(wrapAdd((ah - bh) / 2, off[1]), -bh, std::max(ah - 1, -bh));
        // With x0 = -20 and a width of 64, columns 0 to 43 are covered and column 0 reads layer
        // column 20.
        Region reg{std::max(x0, 0), std::min(x0 + bw, aw), std::max(y0, 0), std::min(y0 + bh, ah), x0, y0};
        // A layer fully outside is skipped and leaves the weights as they were.
        if (reg.x1 <= reg.x0 || reg.y1 <= reg.y0) continue;
        // Rows are independent: a pixel either sets the weights it uses or
        // (rules 1 and 6) only reads them, unchanged since the pixel that
        // last set them. The weights left behind are the last pixel's, so
        // they come from the band holding the last row.
        Context lastBand = ctx;
        lastBand.w = weights_;
        Bitmap& result = bitmap_;
        auto band = [&](int32_t first, int32_t end) {
            // The band that reaches the last row writes lastBand; the others use local copies, so
            // no two bands write the same weights.
            if (end == reg.y1 - reg.y0) {
                blend(result, layer, reg, reg.y0 + first, reg.y0 + end, lastBand);
            } else {
                Context local = ctx;
                local.w = weights_;
                blend(result, layer, reg, reg.y0 + first, reg.y0 + end, local);
            }
        };
        forEachRowBand(reg.y1 - reg.y0, reg.x1 - reg.x0, band);
        // Stored after the bands are done, because they read weights_ as their starting value; the
        // next layer then starts from the new ones.
        weights_ = lastBand.w;
    }
}

} // namespace lantern
