#include "Operators/Array/FourierTransform.h"

#include <cmath>
#include <utility>

#include "math/Scalar.h"

namespace lantern {

// Values are stored as floats while each expression is evaluated in double
// and rounded once where it is stored: the spectrum of stored demos was
// tuned with that rounding, and pi is the demo's rounded 3.1416 throughout.

void complexTransform(float* data, int32_t n) {
    // The routine is written with one-based float positions, as is usual
    // for this formulation: position k is data[k - 1].
    auto d = [data](int32_t k) -> float& { return data[k - 1]; };
    const int32_t nn = 2 * n;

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

    int32_t mmax = 2;
    while (nn > mmax) {
        const int32_t step = mmax << 1;
        const float theta = static_cast<float>(-(2.0 * kPi / mmax));
        const float wtemp = static_cast<float>(std::sin(0.5 * theta));
        const float wpr = static_cast<float>(-2.0 * wtemp * wtemp);
        const float wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
        float wr = 1.0f;
        float wi = 0.0f;
        for (int32_t m = 1; m < mmax; m += 2) {
            const double cr = wr, ci = wi;
            for (int32_t i = m; i <= nn; i += step) {
                const int32_t k = i + mmax;
                const float tr = static_cast<float>(cr * d(k) - ci * d(k + 1));
                const float ti = static_cast<float>(cr * d(k + 1) + ci * d(k));
                d(k) = d(i) - tr;
                d(k + 1) = d(i + 1) - ti;
                d(i) += tr;
                d(i + 1) += ti;
            }
            wr = static_cast<float>(cr * wpr - ci * wpi + cr);
            wi = static_cast<float>(ci * wpr + cr * wpi + ci);
        }
        mmax = step;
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
