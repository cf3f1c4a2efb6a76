#include "Operators/Bitmap/Blur.h"

#include <algorithm>
#include <cmath>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"
#include "core/FrameBudget.h"
#include "math/Scalar.h"

namespace lantern {

Blur::Blur(int32_t width, int32_t height) : BitmapOperator(width, height) {}

namespace {

enum class Shape { Box, Tent, Gaussian };

// One pass along an axis of n positions.
struct Pass {
    int32_t r = 0;
    int32_t n = 0;
    bool wrap = false;
    Shape shape = Shape::Box;
    const float* kernel = nullptr;
    // Per position: the float scale (1 / S) x amplification x 0.0625.
    std::vector<float> scale;
    // Integer path: out = lut[sum] for positions whose weight sum is the
    // full kernel's (empty when the sums are too large for a table).
    std::vector<uint8_t> lut;
    float fullScale = 0;

    // The source position a tap at q reads, or -1 when the tap is skipped.
    int32_t source(int32_t q) const {
        if (wrap) return q & (n - 1);
        return q >= 0 && q < n ? q : -1;
    }
    bool interior(int32_t p) const { return wrap || (p >= r && p < n - r); }
};

// out.c = trunc(min(S_c x scale, 255)), the product in double; below 0 clamps.
inline uint8_t convert(double sum, float scale) {
    double v = sum * static_cast<double>(scale);
    if (v > 255.0) v = 255.0;
    return static_cast<uint8_t>(clampToByte(truncToInt(v)));
}

inline uint8_t convertExact(const Pass& pass, int32_t p, int32_t sum) {
    if (!pass.lut.empty() && pass.interior(p)) return pass.lut[sum];
    return convert(sum, pass.scale[p]);
}

float scaleFor(double weightSum, int32_t amplification) {
    return static_cast<float>(1.0 / weightSum * amplification * 0.0625);
}

// Weight sums per position, float-accumulated in tap order (exact for the
// integer kernels, and the same order as the pixels for the gaussian).
void buildScales(Pass& pass, int32_t amplification) {
    pass.scale.resize(pass.n);
    for (int32_t p = 0; p < pass.n; ++p) {
        float s = 0;
        for (int32_t i = 0; i <= 2 * pass.r; ++i) {
            if (pass.source(p - pass.r + i) < 0) continue;
            s = static_cast<float>(static_cast<double>(s) + pass.kernel[i]);
        }
        pass.scale[p] = scaleFor(s, amplification);
    }
}

// Same sums without the O(n r) loop, for the integer kernels: the sum of
// the weights whose taps fall inside 0..n-1.
void buildScalesExact(Pass& pass, int32_t amplification, int64_t fullWeight) {
    pass.scale.resize(pass.n);
    const int64_t r = pass.r;
    for (int32_t p = 0; p < pass.n; ++p) {
        int64_t s = fullWeight;
        if (!pass.wrap) {
            // Taps at offsets d with p + d < 0 or p + d >= n are missing.
            for (int64_t d = -r; d <= r && p + d < 0; ++d)
                s -= pass.shape == Shape::Tent ? r + 1 - std::abs(d) : 1;
            for (int64_t d = r; d >= -r && p + d >= pass.n; --d)
                s -= pass.shape == Shape::Tent ? r + 1 - std::abs(d) : 1;
        }
        pass.scale[p] = scaleFor(static_cast<double>(s), amplification);
    }
}

// --- integer running sums ---
//
// Box: S(p+1) = S(p) + v(p+r+1) - v(p-r).
// Tent (weights r+1-|d|): T(p+1) = T(p) + R(p) - L(p) with R(p) the sum of
// v(p+1 .. p+r+1) and L(p) the sum of v(p-r .. p), both sliding likewise.
// v(q) is the pixel a tap at q reads, 0 for a skipped tap.

// The box pass along a row where every tap of the window and of the next
// step is inside (or wraps with the mask) and the sums go through the table:
// no checks per pixel.
inline void boxRun(const uint8_t* s, uint8_t* o, int32_t from, int32_t to, int32_t r, int32_t mask, bool wrap,
                   const uint8_t* lut, int32_t* t) {
    int32_t t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3];
    for (int32_t p = from; p < to; ++p) {
        o[4 * p] = lut[t0];
        o[4 * p + 1] = lut[t1];
        o[4 * p + 2] = lut[t2];
        o[4 * p + 3] = lut[t3];
        const int32_t in = wrap ? (p + r + 1) & mask : p + r + 1;
        const int32_t out = wrap ? (p - r) & mask : p - r;
        t0 += s[4 * in] - s[4 * out];
        t1 += s[4 * in + 1] - s[4 * out + 1];
        t2 += s[4 * in + 2] - s[4 * out + 2];
        t3 += s[4 * in + 3] - s[4 * out + 3];
    }
    t[0] = t0, t[1] = t1, t[2] = t2, t[3] = t3;
}

void horizontalExact(const Pass& pass, const Bitmap& src, Bitmap& dst, int32_t first, int32_t end) {
    const int32_t n = pass.n, r = pass.r;
    // The positions whose output uses the table and whose next step reads
    // only inside the row: [fastFrom, fastTo).
    int32_t fastFrom = 0, fastTo = 0;
    if (pass.shape == Shape::Box && !pass.lut.empty()) {
        if (pass.wrap) {
            fastTo = n;
        } else if (n >= 2 * r + 2) {
            fastFrom = r;
            fastTo = n - r - 1;
        }
    }
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(src.row(y));
        uint8_t* o = reinterpret_cast<uint8_t*>(dst.row(y));
        auto add = [&](int32_t* acc, int32_t q, int32_t weight) {
            int32_t i = pass.source(q);
            if (i < 0) return;
            for (int c = 0; c < 4; ++c)
                acc[c] += weight * s[4 * i + c];
        };
        int32_t t[4] = {0, 0, 0, 0}, right[4] = {0, 0, 0, 0}, left[4] = {0, 0, 0, 0};
        if (pass.shape == Shape::Box) {
            for (int32_t d = -r; d <= r; ++d)
                add(t, d, 1);
            for (int32_t p = 0; p < n; ++p) {
                if (p == fastFrom && fastTo > fastFrom) {
                    boxRun(s, o, fastFrom, fastTo, r, n - 1, pass.wrap, pass.lut.data(), t);
                    p = fastTo - 1;
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                    o[4 * p + c] = convertExact(pass, p, t[c]);
                add(t, p + r + 1, 1);
                add(t, p - r, -1);
            }
        } else {
            for (int32_t d = -r; d <= r; ++d)
                add(t, d, r + 1 - std::abs(d));
            for (int32_t e = 1; e <= r + 1; ++e)
                add(right, e, 1);
            for (int32_t e = -r; e <= 0; ++e)
                add(left, e, 1);
            for (int32_t p = 0; p < n; ++p) {
                for (int c = 0; c < 4; ++c)
                    o[4 * p + c] = convertExact(pass, p, t[c]);
                for (int c = 0; c < 4; ++c)
                    t[c] += right[c] - left[c];
                add(right, p + r + 2, 1);
                add(right, p + 1, -1);
                add(left, p + 1, 1);
                add(left, p - r, -1);
            }
        }
    }
}

// The vertical pass slides whole rows: one accumulator per byte of a row.
// When every sum fits the table (below 65536) the accumulators are 16-bit:
// any wrap-around of a partial difference cancels, as the true sums stay
// inside 0..65535.
template <typename Acc> void addRow(Acc* a, const uint8_t* s, int32_t bytes, int32_t weight) {
    if (weight == 1)
        for (int32_t i = 0; i < bytes; ++i)
            a[i] = static_cast<Acc>(a[i] + s[i]);
    else if (weight == -1)
        for (int32_t i = 0; i < bytes; ++i)
            a[i] = static_cast<Acc>(a[i] - s[i]);
    else
        for (int32_t i = 0; i < bytes; ++i)
            a[i] = static_cast<Acc>(a[i] + weight * s[i]);
}

// a += in - out for a row of 16-bit accumulators.
void slideRow(uint16_t* a, const uint8_t* in, const uint8_t* out, int32_t bytes) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 8));
        lo = _mm_sub_epi16(_mm_add_epi16(lo, _mm_unpacklo_epi8(e, zero)), _mm_unpacklo_epi8(l, zero));
        hi = _mm_sub_epi16(_mm_add_epi16(hi, _mm_unpackhi_epi8(e, zero)), _mm_unpackhi_epi8(l, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i + 8), hi);
    }
#endif
    for (; i < bytes; ++i)
        a[i] = static_cast<uint16_t>(a[i] + in[i] - out[i]);
}

template <typename Acc>
void verticalExactWith(const Pass& pass, const Bitmap& src, Bitmap& dst, int32_t first, int32_t end) {
    const int32_t r = pass.r;
    const int32_t bytes = src.width() * 4;
    std::vector<Acc> t(bytes, 0), right, left;
    auto rowAt = [&](int32_t q) -> const uint8_t* {
        const int32_t row = pass.source(q);
        return row < 0 ? nullptr : reinterpret_cast<const uint8_t*>(src.row(row));
    };
    auto add = [&](std::vector<Acc>& acc, int32_t q, int32_t weight) {
        if (const uint8_t* s = rowAt(q)) addRow(acc.data(), s, bytes, weight);
    };
    auto emit = [&](int32_t y) {
        uint8_t* o = reinterpret_cast<uint8_t*>(dst.row(y));
        if (!pass.lut.empty() && pass.interior(y)) {
            const uint8_t* lut = pass.lut.data();
            for (int32_t i = 0; i < bytes; ++i)
                o[i] = lut[t[i]];
        } else {
            const float sc = pass.scale[y];
            for (int32_t i = 0; i < bytes; ++i)
                o[i] = convert(static_cast<int32_t>(t[i]), sc);
        }
    };
    if (pass.shape == Shape::Box) {
        for (int32_t d = -r; d <= r; ++d)
            add(t, first + d, 1);
        for (int32_t y = first; y < end; ++y) {
            emit(y);
            if (y + 1 == end) break;
            const uint8_t* in = rowAt(y + r + 1);
            const uint8_t* out = rowAt(y - r);
            if constexpr (sizeof(Acc) == 2) {
                if (in && out) {
                    slideRow(t.data(), in, out, bytes);
                    continue;
                }
            }
            if (in) addRow(t.data(), in, bytes, 1);
            if (out) addRow(t.data(), out, bytes, -1);
        }
        return;
    }
    right.assign(bytes, 0);
    left.assign(bytes, 0);
    for (int32_t d = -r; d <= r; ++d)
        add(t, first + d, r + 1 - std::abs(d));
    for (int32_t e = 1; e <= r + 1; ++e)
        add(right, first + e, 1);
    for (int32_t e = -r; e <= 0; ++e)
        add(left, first + e, 1);
    for (int32_t y = first; y < end; ++y) {
        emit(y);
        if (y + 1 == end) break;
        for (int32_t i = 0; i < bytes; ++i)
            t[i] = static_cast<Acc>(t[i] + right[i] - left[i]);
        add(right, y + r + 2, 1);
        add(right, y + 1, -1);
        add(left, y + 1, 1);
        add(left, y - r, -1);
    }
}

void verticalExact(const Pass& pass, const Bitmap& src, Bitmap& dst, int32_t first, int32_t end) {
    if (!pass.lut.empty())
        verticalExactWith<uint16_t>(pass, src, dst, first, end);
    else
        verticalExactWith<int32_t>(pass, src, dst, first, end);
}

// --- float taps in order (gaussian, or integer sums too large to be exact) ---

inline float accumulate(float sum, float weight, uint32_t value) {
    return static_cast<float>(static_cast<double>(sum) + static_cast<double>(weight) * value);
}

void horizontalTaps(const Pass& pass, const Bitmap& src, Bitmap& dst, int32_t first, int32_t end) {
    const int32_t n = pass.n, r = pass.r;
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(src.row(y));
        uint8_t* o = reinterpret_cast<uint8_t*>(dst.row(y));
        for (int32_t p = 0; p < n; ++p) {
            float acc[4] = {0, 0, 0, 0};
            // Without wrap, skipped taps add nothing: visit only those inside.
            int32_t d0 = -r, d1 = r;
            if (!pass.wrap) {
                d0 = std::max<int64_t>(-r, -int64_t(p));
                d1 = std::min<int64_t>(r, int64_t(n) - 1 - p);
            }
            for (int32_t d = d0; d <= d1; ++d) {
                const int32_t i = pass.source(p + d);
                const float w = pass.kernel[d + r];
                for (int c = 0; c < 4; ++c)
                    acc[c] = accumulate(acc[c], w, s[4 * i + c]);
            }
            for (int c = 0; c < 4; ++c)
                o[4 * p + c] = convert(acc[c], pass.scale[p]);
        }
    }
}

void verticalTaps(const Pass& pass, const Bitmap& src, Bitmap& dst, int32_t first, int32_t end) {
    const int32_t r = pass.r, n = pass.n;
    const int32_t bytes = src.width() * 4;
    std::vector<float> acc(bytes);
    for (int32_t y = first; y < end; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        int32_t d0 = -r, d1 = r;
        if (!pass.wrap) {
            d0 = std::max<int64_t>(-r, -int64_t(y));
            d1 = std::min<int64_t>(r, int64_t(n) - 1 - y);
        }
        // Tap order per pixel is kept: the taps are the outer loop.
        for (int32_t d = d0; d <= d1; ++d) {
            const uint8_t* s = reinterpret_cast<const uint8_t*>(src.row(pass.source(y + d)));
            const float w = pass.kernel[d + r];
            for (int32_t i = 0; i < bytes; ++i)
                acc[i] = accumulate(acc[i], w, s[i]);
        }
        uint8_t* o = reinterpret_cast<uint8_t*>(dst.row(y));
        const float sc = pass.scale[y];
        for (int32_t i = 0; i < bytes; ++i)
            o[i] = convert(acc[i], sc);
    }
}

void runPass(Pass& pass, bool horizontal, bool exact, int64_t fullWeight, int32_t amplification,
             const Bitmap& src, Bitmap& dst) {
    if (exact) {
        buildScalesExact(pass, amplification, fullWeight);
        // A table of every possible sum for the interior scale.
        const int64_t maxSum = fullWeight * 255;
        pass.lut.clear();
        if (maxSum < 65536) {
            pass.fullScale = scaleFor(static_cast<double>(fullWeight), amplification);
            pass.lut.resize(static_cast<size_t>(maxSum) + 1);
            for (int64_t s = 0; s <= maxSum; ++s)
                pass.lut[s] = convert(static_cast<double>(s), pass.fullScale);
        }
    } else {
        buildScales(pass, amplification);
    }
    const int32_t h = src.height(), w = src.width();
    // Pixels are allocated on first access; the bands must not race to
    // allocate them (the loser's rows would be lost with its allocation).
    src.pixels();
    dst.pixels();
    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        if (horizontal)
            (exact ? horizontalExact : horizontalTaps)(pass, src, dst, first, end);
        else
            (exact ? verticalExact : verticalTaps)(pass, src, dst, first, end);
    });
}

} // namespace

void Blur::compute() {
    const int32_t shapeValue = shape.getValue();
    const int32_t dir = direction.getValue();
    const bool wrapped = wrap.getValue() != 0;
    const int32_t r = std::clamp(radius.getValue(), 0, kMaxBlurRadius);
    const int32_t amplification = amplify.getValue();
    Bitmap* source = pullInput(0);
    if (!source) return fillOpaqueBlack();
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    if (source->width() != w || source->height() != h) return fillOpaqueBlack();
    if (dir == 2) intermediate_.resize(w, h);

    // The kernel, rebuilt on every update.
    const Shape kind = shapeValue == 1 ? Shape::Tent : shapeValue == 2 ? Shape::Gaussian : Shape::Box;
    kernel_.assign(static_cast<size_t>(2 * r + 1), 1.0f);
    int64_t fullWeight = 2 * int64_t(r) + 1;
    if (kind == Shape::Tent) {
        for (int32_t i = 0; i <= 2 * r; ++i)
            kernel_[i] = static_cast<float>(i < r ? i + 1 : i == r ? r + 1 : 2 * r - i + 1);
        fullWeight = (int64_t(r) + 1) * (int64_t(r) + 1);
    } else if (kind == Shape::Gaussian && r > 0) {
        const float sigma = static_cast<float>(r / 3.0);
        const double norm = static_cast<double>(sigma) * std::sqrt(2.0 * static_cast<double>(kPi));
        for (int32_t i = 0; i <= 2 * r; ++i) {
            const double d = static_cast<double>(i - r);
            kernel_[i] = static_cast<float>(std::exp(-(d * d) / (2.0 * sigma * sigma)) / norm);
        }
    }
    // Integer sums stay exact in float while every sum is at most 2^24.
    const bool exact = kind != Shape::Gaussian && fullWeight * 255 <= (int64_t(1) << 24);

    if (dir < 0 || dir > 2) return; // writes nothing
    // Running sums cost a few steps a pixel whatever the radius; a
    // gaussian adds every tap.
    checkComputeSteps(double(w) * h * (exact ? 1.0 : 2.0 * r + 1) * (dir == 2 ? 2 : 1),
                      "Blur: radius " + std::to_string(r) + " on " + std::to_string(w) + " x " +
                          std::to_string(h) + " pixels");
    Pass pass;
    pass.r = r;
    pass.wrap = wrapped;
    pass.shape = kind == Shape::Tent ? Shape::Tent : Shape::Box;
    pass.kernel = kernel_.data();
    if (dir == 0 || dir == 2) {
        pass.n = w;
        runPass(pass, true, exact, fullWeight, amplification, *source, dir == 2 ? intermediate_ : bitmap_);
    }
    if (dir == 1 || dir == 2) {
        pass.n = h;
        runPass(pass, false, exact, fullWeight, amplification, dir == 2 ? intermediate_ : *source, bitmap_);
    }
}

} // namespace lantern
