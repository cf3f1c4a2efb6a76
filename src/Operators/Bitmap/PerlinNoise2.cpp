/*
 * Sums octaves of gradient noise and mixes two colours by the result, without stretching it to the
 * full range. compute seeds the shared random generator, rebuilds the static permutation and
 * gradient tables, prepares frequencies, amplitudes and column axes, and then fills the rows in
 * bands. The bands read the tables through noiseAt, so a rebuild must not run while they work.
 * gradientNoise evaluates the same function at a single point from whatever the last build or
 * reset left.
 */
#include "Operators/Bitmap/PerlinNoise2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Operators/Bitmap/PerlinNoise.h"
#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"
#include "core/FrameBudget.h"
#include "math/Random.h"

namespace lantern {

PerlinNoise2::PerlinNoise2(int32_t width, int32_t height) : BitmapOperator(width, height) {}

namespace {

GradientNoiseTables tables{}; // all 0 before the first build
bool tablesFinite = true;     // no NaN or infinity among the gradients

// For r >= 0 the range is -1 to 255/256: 0 gives -1, 256 gives 0 and 511 gives 0.99609375.
inline float gradientComponent(int32_t r) {
    return static_cast<float>(((r % 512) - 256) / 256.0);
}

// One axis of the noise: lattice cell and offsets. t is stored as a float.
struct Axis {
    int32_t b0, b1;
    float r0, r1, s;
};

inline Axis axisOf(float v) {
    // The offset makes truncation act as floor for v above -10000. v = 2.25 gives t = 10002.25, b0
    // = 18, r0 = 0.25, r1 = -0.75 and s = 0.15625. Near 10000 a float has steps of 1/1024, so r0
    // takes on that grain.
    const float t = static_cast<float>(v + 10000.0);
    const int32_t it = truncToInt(t);
    Axis a;
    a.b0 = it & 255;
    a.b1 = (a.b0 + 1) & 255;
    a.r0 = static_cast<float>(static_cast<double>(t) - it);
    a.r1 = static_cast<float>(a.r0 - 1.0);
    a.s = static_cast<float>(static_cast<double>(a.r0) * a.r0 * (3.0 - 2.0 * a.r0));
    return a;
}

inline float lerp(float t, float a, float b) {
    return static_cast<float>(a + t * (static_cast<double>(b) - a));
}

inline float at3(const float* g, float rx, float ry, float rz) {
    return static_cast<float>(static_cast<double>(rx) * g[0] + static_cast<double>(ry) * g[1] +
                              static_cast<double>(rz) * g[2]);
}

// The noise with the x and y axes already set up.
inline float noiseAt(const Axis& ax, const Axis& ay, const Axis& az, bool finite) {
    const int32_t* p = tables.permutation;
    const int32_t i = p[ax.b0], j = p[ax.b1];
    // A permutation value and a cell are each at most 255, so the sum stays within 510; the
    // repeated entries from 256 on stand in for a second & 255.
    const int32_t b00 = p[i + ay.b0], b10 = p[j + ay.b0], b01 = p[i + ay.b1], b11 = p[j + ay.b1];
    const auto& g = tables.gradient;
    float u = at3(g[b00 + az.b0], ax.r0, ay.r0, az.r0);
    float v = at3(g[b10 + az.b0], ax.r1, ay.r0, az.r0);
    const float a0 = lerp(ax.s, u, v);
    u = at3(g[b01 + az.b0], ax.r0, ay.r1, az.r0);
    v = at3(g[b11 + az.b0], ax.r1, ay.r1, az.r0);
    const float b0 = lerp(ax.s, u, v);
    const float c = lerp(ay.s, a0, b0);
    float result;
    if (finite && az.s == 0.0f) {
        // z = 0 puts the fade at 0: the far layer adds 0 x (d - c), which is
        // 0 whenever d is finite, and it is when every gradient is.
        result = c;
    } else {
        u = at3(g[b00 + az.b1], ax.r0, ay.r0, az.r1);
        v = at3(g[b10 + az.b1], ax.r1, ay.r0, az.r1);
        const float a1 = lerp(ax.s, u, v);
        u = at3(g[b01 + az.b1], ax.r0, ay.r1, az.r1);
        v = at3(g[b11 + az.b1], ax.r1, ay.r1, az.r1);
        const float b1 = lerp(ax.s, u, v);
        const float d = lerp(ay.s, a1, b1);
        result = lerp(az.s, c, d);
    }
    return static_cast<float>(result * 1.5);
}

} // namespace

const GradientNoiseTables& gradientNoiseTables() {
    return tables;
}

// Clears entry 256 too, so the next build with a given seed no longer depends on earlier builds.
void resetGradientNoiseTables() {
    tables = GradientNoiseTables{};
    tablesFinite = true;
}

void buildGradientNoiseTables() {
    for (int slot = 0; slot < 256; ++slot) {
        for (;;) {
            // Drawn first, stored last: the vector is (v(r3), v(r2), v(r1)).
            const int32_t r1 = nextRandom(), r2 = nextRandom(), r3 = nextRandom();
            const float x = gradientComponent(r3), y = gradientComponent(r2), z = gradientComponent(r1);
            const float lengthSquared = static_cast<float>(
                static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
            // Keeps points inside the unit ball: (0.75, 0.5, 0.5) has 1.0625, so all three numbers
            // are drawn again and the count of draws varies with the seed. Three zeros pass; their
            // scale is infinite and the gradient NaN, which tablesFinite then records.
            if (lengthSquared > 1.0f) continue;
            const double scale = 1.0 / std::sqrt(static_cast<double>(lengthSquared));
            tables.gradient[slot][0] = static_cast<float>(x * scale);
            tables.gradient[slot][1] = static_cast<float>(y * scale);
            tables.gradient[slot][2] = static_cast<float>(z * scale);
            break;
        }
    }
    int32_t* perm = tables.permutation;
    for (int i = 0; i < 256; ++i)
        perm[i] = i;
    // Entry 256 keeps what the previous build copied there.
    for (int i = 256; i >= 2; i -= 2) {
        // The first swap, at i = 256, brings in the carried entry: with 0 there and j = 7, slot 7
        // becomes 0 and the value 7 leaves the first 256 entries. Later swaps stay below 256.
        const int32_t j = nextRandom() % 256;
        std::swap(perm[i], perm[j]);
    }
    for (int i = 0; i <= 257; ++i) {
        // Ascending order matters: i = 0 and 1 write entries 256 and 257, which i = 256 and 257
        // then copy to 512 and 513. Entry 256 thereby takes perm[0] on to the next build.
        perm[256 + i] = perm[i];
        std::memcpy(tables.gradient[256 + i], tables.gradient[i], sizeof(tables.gradient[i]));
    }
    tablesFinite = true;
    for (int i = 0; i < 514; ++i)
        for (int k = 0; k < 3; ++k)
            tablesFinite = tablesFinite && std::isfinite(tables.gradient[i][k]);
}

float gradientNoise(float x, float y, float z) {
    return noiseAt(axisOf(x), axisOf(y), axisOf(z), tablesFinite);
}

void PerlinNoise2::compute() {
    const int32_t first = firstOctave.getValue(), last = lastOctave.getValue();
    const int32_t seedValue = seed.getValue();
    const auto lowColor = low.getComponents(), highColor = high.getComponents();
    pullInput(0);
    resize();
    // Seeded after pullInput, so nothing an input draws from the generator falls between the
    // seeding and the build. Both come before the empty check, so an empty bitmap still rebuilds
    // the tables a later instance starts from.
    seedRandom(static_cast<uint32_t>(seedValue));
    buildGradientNoiseTables();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    if (bitmap_.empty()) return;

    // Frequency of the first octave (shift on 32 bits: octave 0 gives 0, a
    // flat image) and amplitudes that sum to 1.
    const float f0 =
        static_cast<float>(static_cast<int32_t>(2u << (wrapSub(first, 1) & 31)) / static_cast<double>(w));
    // m is 2 to the number of octaves: first = 3 and last = 5 give m = 8, a0 = 4/7 and the
    // amplitudes 4/7, 2/7 and 1/7.
    const int32_t m = static_cast<int32_t>(2u << (wrapSub(last, first) & 31));
    const float a0 = static_cast<float>(0.5 * m / static_cast<double>(wrapSub(m, 1)));
    // An inverted range gives no octaves, and the image becomes the even mix of both colours. The
    // difference is taken in 64 bits so it cannot overflow.
    const int32_t count =
        first > last ? 0
                     : static_cast<int32_t>(std::min<int64_t>(int64_t(last) - first + 1, kMaxNoiseOctaves));
    checkComputeSteps(double(w) * h * std::max(count, 1), "PerlinNoise2: " + std::to_string(count) +
                                                              " octaves on " + std::to_string(w) + " x " +
                                                              std::to_string(h) + " pixels");
    std::vector<float> freq(count), amp(count);
    float f = f0, a = a0;
    for (int32_t k = 0; k < count; ++k) {
        freq[k] = f;
        amp[k] = a;
        f = static_cast<float>(f * 2.0);
        a = static_cast<float>(a / 2.0);
    }
    const Axis az = axisOf(0.0f);
    const bool finite = tablesFinite;

    // The x axis of every column and octave does not change between rows.
    std::vector<Axis> columns(static_cast<size_t>(count) * w);
    for (int32_t k = 0; k < count; ++k)
        for (int32_t x = 0; x < w; ++x)
            columns[static_cast<size_t>(k) * w + x] =
                axisOf(static_cast<float>(x * static_cast<double>(freq[k])));

    forEachRowBand(h, int64_t(w) * (count + 1), [&](int32_t firstRow, int32_t endRow) {
        std::vector<float> sums(w);
        for (int32_t y = firstRow; y < endRow; ++y) {
            std::fill(sums.begin(), sums.end(), 0.0f);
            for (int32_t k = 0; k < count; ++k) {
                // The frequency is per pixel and comes from the width for both axes, so cells stay
                // square: first = 3 on 256 x 128 pixels gives 8 cells across and 4 down.
                const Axis ay = axisOf(static_cast<float>(y * static_cast<double>(freq[k])));
                const Axis* ax = &columns[static_cast<size_t>(k) * w];
                const double ak = amp[k];
                for (int32_t x = 0; x < w; ++x)
                    sums[x] = static_cast<float>(sums[x] + noiseAt(ax[x], ay, az, finite) * ak);
            }
            uint32_t* out = bitmap_.row(y);
            for (int32_t x = 0; x < w; ++x) {
                // There is no clamp: a sum of 1.5 gives v = 1.25, which turns low 0 and high 255
                // into 318, and packPixel keeps the low byte, 62.
                const float v = static_cast<float>(sums[x] * 0.5 + 0.5);
                uint32_t ch[4];
                for (int c = 0; c < 4; ++c)
                    ch[c] = static_cast<uint32_t>(truncToInt(v * static_cast<double>(highColor[c]) +
                                                             (1.0 - v) * static_cast<double>(lowColor[c])));
                out[x] = packPixel(ch[0], ch[1], ch[2], ch[3]);
            }
        }
    });
}

} // namespace lantern
