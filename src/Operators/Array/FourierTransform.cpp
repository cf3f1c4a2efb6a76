#include "Operators/Array/FourierTransform.h"

#include <cmath>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "math/Scalar.h"

namespace lantern {

// Values are stored as floats while each expression is evaluated in double
// and rounded once where it is stored, as everywhere in the operators; pi
// is the rounded 3.1416 the demos were made with.

namespace {

// One butterfly on the complex values at a and b with twiddle (cr, ci):
// t = w * b, formed in double and rounded to float; then b = a - t and
// a = a + t in float.
#if defined(__SSE2__)
// The same arithmetic on both halves of a complex value at once: each
// lane performs exactly the scalar operations, so the results are equal
// bit for bit (the difference a - b is computed as a + (-b), which IEEE
// rounds identically).
inline void butterfly(float* a, float* b, double cr, double ci) {
    const __m128d w = _mm_set1_pd(cr);
    const __m128d crossed = _mm_set_pd(ci, -ci); // lanes: (-ci, ci)
    const __m128d v = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b))));
    const __m128d swapped = _mm_shuffle_pd(v, v, 1);
    const __m128 t = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(w, v), _mm_mul_pd(crossed, swapped)));
    const __m128 u = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_castps_si128(_mm_sub_ps(u, t)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a), _mm_castps_si128(_mm_add_ps(u, t)));
}
#else
inline void butterfly(float* a, float* b, double cr, double ci) {
    const float tr = static_cast<float>(cr * b[0] - ci * b[1]);
    const float ti = static_cast<float>(cr * b[1] + ci * b[0]);
    b[0] = a[0] - tr;
    b[1] = a[1] - ti;
    a[0] += tr;
    a[1] += ti;
}
#endif

// The twiddle factors of one pass, in the order the pass uses them.
struct Twiddle {
    double cr, ci; // float values, widened once
};

// The factors of the pass with span mmax, produced by the routine's own
// trigonometric recurrence (so they are exactly the values it would
// compute inline). They depend only on mmax, not on the transform size,
// so they are computed once per span and reused: the recurrence is one
// long dependency chain that would otherwise dominate the transform.
// Per thread, because the table grows on first use.
const std::vector<Twiddle>& passTwiddles(int32_t mmax) {
    thread_local std::vector<std::vector<Twiddle>> byPass;
    size_t pass = 0;
    while ((int32_t{2} << pass) < mmax)
        ++pass;
    if (byPass.size() <= pass) byPass.resize(pass + 1);
    std::vector<Twiddle>& table = byPass[pass];
    if (!table.empty()) return table;

    const float theta = static_cast<float>(-(2.0 * kPi / mmax));
    const float wtemp = static_cast<float>(std::sin(0.5 * theta));
    const float wpr = static_cast<float>(-2.0 * wtemp * wtemp);
    const float wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
    float wr = 1.0f;
    float wi = 0.0f;
    for (int32_t m = 1; m < mmax; m += 2) {
        const double cr = wr, ci = wi;
        table.push_back({cr, ci});
        wr = static_cast<float>(cr * wpr - ci * wpi + cr);
        wi = static_cast<float>(ci * wpr + cr * wpi + ci);
    }
    return table;
}

} // namespace

void complexTransform(float* data, int32_t n) {
    // The routine is written with one-based float positions, as is usual
    // for this formulation: position k is data[k - 1].
    auto d = [data](int32_t k) -> float& { return data[k - 1]; };
    const int32_t nn = 2 * n;
    // The bit reversal would run past the data for any other length.
    if (n < 0 || !isPowerOfTwo(n)) return;

    int32_t j = 1;
    for (int32_t i = 1; i < nn; i += 2) {
        if (j > i) {
            std::swap(d(j), d(i));
            std::swap(d(j + 1), d(i + 1));
        }
        int32_t m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }

    for (int32_t mmax = 2; nn > mmax; mmax <<= 1) {
        const int32_t step = mmax << 1;
        const Twiddle* w = passTwiddles(mmax).data();
        for (int32_t m = 1; m < mmax; m += 2, ++w)
            for (int32_t i = m; i <= nn; i += step)
                butterfly(&d(i), &d(i + mmax), w->cr, w->ci);
    }
}

void complexMagnitudes(const float* interleaved, float* out, int32_t count) {
    int32_t k = 0;
#if defined(__SSE2__)
    // Two values at a time; every lane rounds exactly as the scalar form.
    for (; k + 2 <= count; k += 2) {
        const __m128 pair = _mm_loadu_ps(interleaved + 2 * k); // re0 im0 re1 im1
        const __m128d first = _mm_cvtps_pd(pair);
        const __m128d second = _mm_cvtps_pd(_mm_movehl_ps(pair, pair));
        const __m128d re = _mm_unpacklo_pd(first, second);
        const __m128d im = _mm_unpackhi_pd(first, second);
        const __m128d length = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_castps_si128(_mm_cvtpd_ps(length)));
    }
#endif
    for (; k < count; ++k) {
        const double re = interleaved[2 * k], im = interleaved[2 * k + 1];
        out[k] = static_cast<float>(std::sqrt(re * re + im * im));
    }
}

void fillHannWindow(FloatArray& window, int32_t n) {
    window.resize(n);
    for (int32_t i = 0; i < n; ++i) {
        // The argument is rounded to float before the sine.
        const float angle = static_cast<float>(static_cast<double>(i) * kPi / n);
        const double s = std::sin(static_cast<double>(angle));
        window[i] = static_cast<float>(s * s);
    }
}

} // namespace lantern
