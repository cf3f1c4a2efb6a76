/*
 * Fills a bitmap with octaves of lattice noise, coloured between two colours. compute puts
 * frequencies, amplitudes and the cells of the columns into a Setup that the row bands share and
 * only read. sampleRows adds up the octaves for a band, taking pairs of lattice rows from
 * fillCache, writes the sums to samples_ and folds the band's minimum and maximum. The colouring
 * pass needs the extremes of the whole image, so it starts once the bands are merged.
 */
#include "Operators/Bitmap/PerlinNoise.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"
#include "core/FrameBudget.h"
#include "math/Noise.h"

namespace lantern {

PerlinNoise::PerlinNoise(int32_t width, int32_t height) : BitmapOperator(width, height) {}

namespace {

// Lattice cell and weight of one coordinate: i = trunc(v), one less below
// zero; f = v - i, made positive.
struct Cell {
    int32_t i;
    double w0; // 1 - f
    double w1; // f
};

inline Cell cellOf(float v) {
    int32_t i = truncToInt(v);
    // Truncation rounds toward zero, so below zero the cell is one lower: -0.25 gives i = -1 and f
    // = 0.75. A whole negative value such as -2 gives i = -3 and f = 1, which puts the full weight
    // on lattice point -2.
    if (v < 0.0f) i = wrapSub(i, 1);
    float f = static_cast<float>(static_cast<double>(v) - static_cast<double>(i));
    // A value at or below the bottom of the int32 range wraps i to INT32_MAX and makes f negative.
    if (f < 0.0f) f = -f;
    return {i, 1.0 - f, static_cast<double>(f)};
}

// Everything about the columns that does not change from row to row: the
// cell of every column for every octave and shifted copy (x, and x - 1 when
// tiling).
struct ColumnCells {
    std::vector<Cell> cells;     // [octave][variant][column]
    std::vector<int32_t> lo, hi; // smallest and largest i per [octave][variant]
};

struct Setup {
    int32_t width = 0, octaves = 0, seed = 0, variantsX = 1, variantsY = 1;
    std::vector<float> q;   // frequency per octave: 1, 2, 4, ...
    std::vector<float> amp; // amplitude per octave
    ColumnCells columns;
};

// Two lattice rows j and j + 1 interpolated along x for every column; kept
// while the rows of the image stay in the same cell.
struct RowCache {
    int32_t j = 0;
    bool valid = false;
    std::vector<float> a, b;
    std::vector<float> lattice; // hash values for i in lo .. hi + 1
};

void fillCache(const Setup& s, int o, int vx, int32_t j, RowCache& cache) {
    const int32_t w = s.width;
    const Cell* cells = &s.columns.cells[(static_cast<size_t>(o) * s.variantsX + vx) * w];
    const int32_t lo = s.columns.lo[o * s.variantsX + vx], hi = s.columns.hi[o * s.variantsX + vx];
    cache.a.resize(w);
    cache.b.resize(w);
    // i runs from lo to hi + 1, because the last cell also needs its right-hand point: lo = 0 and
    // hi = 3 make 5 points. 64 bits, since hi - lo can exceed an int32.
    const int64_t span = int64_t(hi) - lo + 2;
    const int32_t j1 = wrapAdd(j, 1);
    // The table costs two hashes per lattice point, the other branch four per column. At w = 256
    // without tiling, frequency 1024 spans 1022 points against a limit of 1032 and is tabled; 2048
    // spans 2042 and is hashed per column.
    if (span <= 4 * int64_t(w) + 8) {
        // Few distinct lattice points: hash each once per row.
        cache.lattice.resize(static_cast<size_t>(2 * span));
        float* l0 = cache.lattice.data();
        float* l1 = l0 + span;
        for (int64_t k = 0; k < span; ++k) {
            const int32_t i = wrapAdd(lo, static_cast<int32_t>(k));
            l0[k] = noise2(s.seed, i, j);
            l1[k] = noise2(s.seed, i, j1);
        }
        for (int32_t x = 0; x < w; ++x) {
            const Cell& c = cells[x];
            const int64_t k = int64_t(c.i) - lo;
            cache.a[x] = static_cast<float>(l0[k] * c.w0 + l0[k + 1] * c.w1);
            cache.b[x] = static_cast<float>(l1[k] * c.w0 + l1[k + 1] * c.w1);
        }
    } else {
        for (int32_t x = 0; x < w; ++x) {
            const Cell& c = cells[x];
            // Wraps as the table's indices do, so both branches give the same values.
            const int32_t i1 = wrapAdd(c.i, 1);
            cache.a[x] = static_cast<float>(noise2(s.seed, c.i, j) * c.w0 + noise2(s.seed, i1, j) * c.w1);
            cache.b[x] = static_cast<float>(noise2(s.seed, c.i, j1) * c.w0 + noise2(s.seed, i1, j1) * c.w1);
        }
    }
    cache.j = j;
    cache.valid = true;
}

// Samples of rows [first, end); returns their min and max folded into lo/hi.
void sampleRows(const Setup& s, const std::vector<float>& xs, const std::vector<float>& ys, bool tiled,
                float* samples, int32_t first, int32_t end, float& minOut, float& maxOut) {
    const int32_t w = s.width;
    const int variants = s.variantsX * s.variantsY;
    // Local to the call, so bands running at once do not share a cache; there is one per octave
    // and shifted copy in y and x.
    std::vector<RowCache> caches(static_cast<size_t>(s.octaves) * variants);
    std::vector<float> sums(static_cast<size_t>(variants) * w);
    float mn = minOut, mx = maxOut;
    for (int32_t y = first; y < end; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const float yv[2] = {ys[y], static_cast<float>(ys[y] - 1.0)};
        for (int o = 0; o < s.octaves; ++o) {
            const double amp = s.amp[o];
            for (int vy = 0; vy < s.variantsY; ++vy) {
                const Cell cy = cellOf(static_cast<float>(static_cast<double>(s.q[o]) * yv[vy]));
                for (int vx = 0; vx < s.variantsX; ++vx) {
                    RowCache& cache = caches[(static_cast<size_t>(o) * s.variantsY + vy) * s.variantsX + vx];
                    // valid is needed besides j because 0 is a real row number. At 256 rows, the
                    // octave of frequency 8 changes cell every 32 rows and reuses a and b in
                    // between.
                    if (!cache.valid || cache.j != cy.i) fillCache(s, o, vx, cy.i, cache);
                    float* sum = &sums[static_cast<size_t>(vy * s.variantsX + vx) * w];
                    const float* a = cache.a.data();
                    const float* b = cache.b.data();
                    for (int32_t x = 0; x < w; ++x) {
                        const float n = static_cast<float>(a[x] * cy.w0 + b[x] * cy.w1);
                        sum[x] = static_cast<float>(sum[x] + n * amp);
                    }
                }
            }
        }
        float* out = samples + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            float value;
            // Without octaves the samples are constant, so the range becomes 0 and compute paints
            // the low colour.
            if (s.octaves < 1) {
                value = 0.5f;
            } else if (!tiled) {
                value = static_cast<float>(sums[x] + 0.5);
            } else {
                // The weights add up to 1: at fx = 0.25 and fy = 0.5 they are 0.375, 0.125, 0.375
                // and 0.125. Towards fx = 1 the weight moves to the copies at x - 1, whose values
                // there approach those at x = 0, which closes the seam; y works the same way.
                const double fx = xs[x], fy = ys[y];
                const double f00 = static_cast<float>(sums[x] + 0.5);         // F(x, y)
                const double f10 = static_cast<float>(sums[w + x] + 0.5);     // F(x - 1, y)
                const double f01 = static_cast<float>(sums[2 * w + x] + 0.5); // F(x, y - 1)
                const double f11 = static_cast<float>(sums[3 * w + x] + 0.5); // F(x - 1, y - 1)
                value = static_cast<float>((1.0 - fx) * (1.0 - fy) * f00 + fx * (1.0 - fy) * f10 +
                                           (1.0 - fx) * fy * f01 + fx * fy * f11);
            }
            out[x] = value;
            if (value > mx) mx = value;
            if (value < mn) mn = value;
        }
    }
    minOut = mn;
    maxOut = mx;
}

} // namespace

void PerlinNoise::compute() {
    const float p = static_cast<float>(persistence.getValue() / 255.0);
    unused.getValue();
    const int32_t octaveCount = octaves.getValue();
    const int32_t seedValue = seed.getValue();
    const bool tiled = tiling.getValue() == 1;
    const auto lowColor = low.getComponents(), highColor = high.getComponents();
    pullInput(0);
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    // Old contents may stay when just the shape changes, as from 64 x 32 to 32 x 64: sampleRows
    // writes each element before the colouring pass reads it.
    if (samples_.size() != bitmap_.pixelCount()) samples_.assign(bitmap_.pixelCount(), 0.0f);
    if (bitmap_.empty()) return;

    checkComputeSteps(double(w) * h * std::clamp(octaveCount, 1, kMaxNoiseOctaves),
                      "PerlinNoise: " + std::to_string(octaveCount) + " octaves on " + std::to_string(w) +
                          " x " + std::to_string(h) + " pixels");
    Setup s;
    s.width = w;
    s.seed = seedValue;
    s.octaves = std::clamp(octaveCount, 0, kMaxNoiseOctaves);
    // Normaliser: the sum of 2 p^k for k = 0 .. O.
    float total = 0.0f;
    for (int32_t k = 0; k <= std::min(octaveCount, kMaxNoiseOctaves); ++k)
        total = static_cast<float>(total + 2.0 * std::pow(static_cast<double>(p), static_cast<double>(k)));
    // With persistence 255 and 2 octaves, total is 6 and both amplitudes are 1/6. A negative
    // octave count leaves total at 0, but then no octave uses a.
    float a = static_cast<float>(1.0 / total);
    float q = 1.0f;
    for (int32_t o = 0; o < s.octaves; ++o) {
        s.q.push_back(q);
        s.amp.push_back(a);
        q = static_cast<float>(q * 2.0);
        a = static_cast<float>(static_cast<double>(a) * p);
    }

    // Sample positions: steps of 1 / W (and 1 / H) added in double, stored as float.
    std::vector<float> xs(w), ys(h);
    // The rounded running sum is part of the result: for a width that is not a power of two it can
    // differ from x / w in the last bits, and the noise with it.
    float v = 0.0f;
    for (int32_t x = 0; x < w; ++x, v = static_cast<float>(v + 1.0 / w))
        xs[x] = v;
    v = 0.0f;
    for (int32_t y = 0; y < h; ++y, v = static_cast<float>(v + 1.0 / h))
        ys[y] = v;

    s.variantsX = s.variantsY = tiled ? 2 : 1;
    s.columns.cells.resize(static_cast<size_t>(s.octaves) * s.variantsX * w);
    s.columns.lo.resize(static_cast<size_t>(s.octaves) * s.variantsX);
    s.columns.hi.resize(s.columns.lo.size());
    for (int32_t o = 0; o < s.octaves; ++o)
        for (int vx = 0; vx < s.variantsX; ++vx) {
            const size_t slot = static_cast<size_t>(o) * s.variantsX + vx;
            int32_t lo = INT32_MAX, hi = INT32_MIN;
            for (int32_t x = 0; x < w; ++x) {
                const float xv = vx == 0 ? xs[x] : static_cast<float>(xs[x] - 1.0);
                const Cell c = cellOf(static_cast<float>(static_cast<double>(s.q[o]) * xv));
                s.columns.cells[slot * w + x] = c;
                lo = std::min(lo, c.i);
                hi = std::max(hi, c.i);
            }
            s.columns.lo[slot] = lo;
            s.columns.hi[slot] = hi;
        }

    // Samples by row bands; min and max are order-free, so the bands fold.
    float mins[2] = {1.0f, 1.0f}, maxs[2] = {0.0f, 0.0f};
    float* samples = samples_.data();
    forEachRowBand(h, int64_t(w) * (s.octaves + 1) * s.variantsX * s.variantsY,
                   [&](int32_t first, int32_t end) {
                       // Holds for at most two bands: a third would share slot 1 with the second.
                       const int slot = first == 0 ? 0 : 1;
                       sampleRows(s, xs, ys, tiled, samples, first, end, mins[slot], maxs[slot]);
                   });
    const float mn = std::min(mins[0], mins[1]), mx = std::max(maxs[0], maxs[1]);

    const double range = static_cast<double>(mx) - mn;
    forEachRowBand(h, w, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const float* in = samples + static_cast<size_t>(y) * w;
            uint32_t* out = bitmap_.row(y);
            for (int32_t x = 0; x < w; ++x) {
                const float t =
                    range == 0.0 ? 0.0f : static_cast<float>((in[x] - static_cast<double>(mn)) / range);
                // With mn = 0.25 and mx = 0.75 a sample of 0.5 gives t = 0.5, and the channel
                // values 0 and 255 mix to 127.5, cut to 127.
                uint32_t ch[4];
                for (int c = 0; c < 4; ++c)
                    ch[c] = static_cast<uint32_t>(truncToInt(t * static_cast<double>(highColor[c]) +
                                                             (1.0 - t) * static_cast<double>(lowColor[c])));
                out[x] = packPixel(ch[0], ch[1], ch[2], ch[3]);
            }
        }
    });
}

} // namespace lantern
