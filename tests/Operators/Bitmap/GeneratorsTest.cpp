/*
 * Checks the bitmap generators against expected pixels derived in the tests from the drawing
 * arithmetic. An operator test sets parameters, calls update() and then reads getBitmap(); a
 * connected FixedBitmap sets the output size and, for Rect, the background. Rect, Radial and
 * Gradient are mostly probed at telling pixels, while PerlinNoise is compared over whole images
 * with a reference computed here. The PerlinNoise2 tests share gradient tables and a random
 * sequence that outlive a single operator, so the order of reset, seed, build and read matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BitmapTestSupport.h"
#include "Operators/Bitmap/Gradient.h"
#include "Operators/Bitmap/PerlinNoise.h"
#include "Operators/Bitmap/PerlinNoise2.h"
#include "Operators/Bitmap/Radial.h"
#include "Operators/Bitmap/Rect.h"
#include "math/Noise.h"
#include "math/Random.h"

using namespace lantern;
using namespace lantern::test;

// --- Rect ---

TEST(Rect, FullSizeCoversTheWholeBitmap) {
    Rect rect(512, 512);
    rect.position.setComponents({0, 0});
    // A size covers one unit more than its value: 0 + 255 + 1 = 256 units of 1/256 of the bitmap,
    // so all 512 columns and rows are filled.
    rect.size.setComponents({255, 255});
    rect.color.setComponents(rgba(10, 20, 30, 40));
    rect.update();
    const Bitmap& b = rect.getBitmap();
    ASSERT_EQ(b.width(), 512);
    for (size_t i = 0; i < b.pixelCount(); ++i)
        ASSERT_EQ(b.pixels()[i], rgba(10, 20, 30, 40)) << i;
}

TEST(Rect, SpanEndsBySizePlusOne) {
    Rect rect(512, 512);
    rect.position.setComponents({64, 128});
    // A unit is 2 pixels here: x ends at (64 + 63 + 1) x 2 = 256 and y at (128 + 31 + 1) x 2 =
    // 320, both exclusive.
    rect.size.setComponents({63, 31});
    rect.color.setComponents(rgba(1, 2, 3, 200));
    rect.update();
    const Bitmap& b = rect.getBitmap();
    // x in [128, 256), y in [256, 320); outside: the colour with alpha 0.
    EXPECT_EQ(b.at(128, 256), rgba(1, 2, 3, 200));
    EXPECT_EQ(b.at(255, 319), rgba(1, 2, 3, 200));
    // These probes lie beyond the left, right, bottom and top edges in turn, so a bound that is
    // off by one shows up.
    EXPECT_EQ(b.at(127, 256), rgba(1, 2, 3, 0));
    EXPECT_EQ(b.at(256, 300), rgba(1, 2, 3, 0));
    EXPECT_EQ(b.at(200, 320), rgba(1, 2, 3, 0));
    EXPECT_EQ(b.at(200, 255), rgba(1, 2, 3, 0));
}

TEST(Rect, OverBackgroundBlendsWithDivisor256) {
    // Unequal sides reveal a mix-up of width and height in the scaling.
    Bitmap bg = patternBitmap(16, 8, 7);
    FixedBitmap source(bg);
    Rect rect(512, 512);
    rect.addInput(&source);
    rect.position.setComponents({64, 0});
    rect.size.setComponents({127, 127});
    rect.color.setComponents(rgba(200, 100, 50, 128));
    rect.update();
    const Bitmap& b = rect.getBitmap();
    ASSERT_EQ(b.width(), 16);
    ASSERT_EQ(b.height(), 8);
    // x0 = 4, x1 = 192 x 16 / 256 = 12; y0 = 0, y1 = 128 x 8 / 256 = 4.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 12 && y < 4;
            // Outside pixels go through the blend too, with the rectangle's rgb and alpha 0, so
            // the background meets the same divisor there as inside.
            const uint32_t p = inside ? rgba(200, 100, 50, 128) : rgba(200, 100, 50, 0);
            ASSERT_EQ(b.at(x, y), blendOver(p, bg.at(x, y), 256)) << x << "," << y;
        }
}

// --- Radial ---

namespace {
// The radius is in pixels, while a centre unit is 2 pixels on the 512 bitmap. Red to blue makes
// the ramp index k readable: red follows 255 - k and blue follows k, each then scaled by 255 and
// shifted right by 8.
void setupRadial(Radial& r, int32_t mode) {
    r.mode.setValue(mode);
    r.center.setComponents({128, 128}); // (256, 256)
    r.radius.setValue(50);
    r.inner.setComponents(rgba(255, 0, 0, 255));
    r.level.setComponents(rgba(128, 128, 128, 128));
    r.outer.setComponents(rgba(0, 0, 255, 255));
}
} // namespace

TEST(Radial, ModeOneClearsTheDiscAndRampsOutside) {
    Radial r(512, 512);
    setupRadial(r, 1);
    r.update();
    const Bitmap& b = r.getBitmap();
    // Inside: (inner rgb, alpha 0) over nothing with divisor 255 is all 0.
    EXPECT_EQ(b.at(256, 256), 0u);
    EXPECT_EQ(b.at(306, 256), 0u); // d = 50 = R: inside
    // d = 75: e = 25, k = trunc(25 x 255 / 50) = 127.
    EXPECT_EQ(b.at(331, 256), rgba(127, 0, 126, 254));
    // d >= 2R: the last ramp entry.
    EXPECT_EQ(b.at(356, 256), rgba(0, 0, 254, 254));
    EXPECT_EQ(b.at(500, 500), rgba(0, 0, 254, 254));
}

TEST(Radial, ModeZeroRampInsideClearOutside) {
    Radial r(512, 512);
    setupRadial(r, 0);
    r.update();
    const Bitmap& b = r.getBitmap();
    // Centre: k = 0, the inner colour (255 x 255 >> 8 = 254).
    EXPECT_EQ(b.at(256, 256), rgba(254, 0, 0, 254));
    // d = 30 (3-4-5 triangle 18, 24): k = trunc(30 x 255 / 50) = 153.
    const uint32_t ramp153 = rgba((102 * 255) >> 8, 0, (153 * 255) >> 8, 254);
    // For k = 153 red is 102 x 255 >> 8 = 101 and blue is 153 x 255 >> 8 = 152. The blend divides
    // by 255 here, not by 256 as for Rect and Gradient.
    EXPECT_EQ(b.at(256 + 18, 256 + 24), blendOver(ramp153, 0, 255));
    EXPECT_EQ(b.at(400, 400), 0u); // outer colour, alpha 0, over nothing
}

// Beyond the radius mode 2 gives the outer colour itself: 255, not the 254 of the last ramp entry.
// Mode 3 goes on counting 255 steps per radius and reverses the index while bit 8 is set.
TEST(Radial, ModeTwoOuterColourModeThreeMirrors) {
    Radial two(512, 512);
    setupRadial(two, 2);
    two.update();
    EXPECT_EQ(two.getBitmap().at(400, 400), rgba(0, 0, 255, 255));
    Radial three(512, 512);
    setupRadial(three, 3);
    three.update();
    // d = 100: n = 510, bit 8 set: k = 255 - (510 & 255) = 1.
    const uint32_t ramp1 = rgba((254 * 255) >> 8, 0, 255 >> 8, 254);
    EXPECT_EQ(three.getBitmap().at(356, 256), blendOver(ramp1, 0, 255));
    Radial other(512, 512);
    // Mode 7 reads 0 at the centre, as mode 1 does, but at d = 100 it has the mirrored value of
    // mode 3 where mode 1 shows its last ramp entry.
    setupRadial(other, 7);
    other.update();
    EXPECT_EQ(other.getBitmap().at(256, 256), 0u);
    EXPECT_EQ(other.getBitmap().at(356, 256), blendOver(ramp1, 0, 255));
}

TEST(Radial, ZeroRadiusDoesNotCrash) {
    Radial r(512, 512);
    setupRadial(r, 0);
    // With R = 0 the centre is the only pixel that can satisfy d <= R, so its ramp index is the
    // one that comes from 0 / 0.
    r.radius.setValue(0);
    r.update();
    // d = 0 <= 0 at the centre: 0 x 255 / 0 is NaN, index INT_MIN & 255 = 0.
    EXPECT_EQ(r.getBitmap().at(256, 256), rgba(254, 0, 0, 254));
}

// --- Gradient ---

namespace {
// Points are in units of 2 pixels on the 512 bitmap. With black to white and both alphas 255, rgb
// shows the ramp index and an alpha of 0 marks a cleared pixel.
void setupGradient(Gradient& g, int32_t mode, std::array<int32_t, 2> s, std::array<int32_t, 2> e) {
    g.mode.setValue(mode);
    g.start.setComponents(s);
    g.end.setComponents(e);
    g.startColor.setComponents(rgba(0, 0, 0, 255));
    g.level.setComponents(rgba(128, 128, 128, 128));
    g.endColor.setComponents(rgba(255, 255, 255, 255));
}
uint32_t gradientRamp(int32_t k, bool clear) {
    // k = 255 gives 255 x 255 >> 8 = 254, k = 127 gives 126, and k = 0 and k = 1 both give 0.
    const uint32_t c = static_cast<uint32_t>((255 * k) >> 8);
    return rgba(c, c, c, clear ? 0 : 254);
}
} // namespace

TEST(Gradient, ModeOneFoldsMiddleToOneAndEndsTo255) {
    Gradient g(512, 512);
    setupGradient(g, 1, {0, 0}, {255, 0}); // x from 0 to 510, n = trunc(x / 2)
    g.update();
    const Bitmap& b = g.getBitmap();
    // The expected indices follow |255 - 2n|: 127 and 128 both give 1, 0 and 255 give 255, and 50
    // gives 155.
    EXPECT_EQ(b.at(254, 9), blendOver(gradientRamp(1, false), 0, 256)); // n = 127
    EXPECT_EQ(b.at(256, 9), blendOver(gradientRamp(1, false), 0, 256)); // n = 128
    EXPECT_EQ(b.at(0, 9), blendOver(gradientRamp(255, false), 0, 256));
    EXPECT_EQ(b.at(510, 9), blendOver(gradientRamp(255, false), 0, 256));
    EXPECT_EQ(b.at(100, 9), blendOver(gradientRamp(155, false), 0, 256)); // n = 50
}

TEST(Gradient, OutsideIsClearInModesZeroAndOne) {
    Gradient g(512, 512);
    setupGradient(g, 0, {64, 0}, {128, 0}); // x from 128 to 256
    g.update();
    // The index stays at 0 before the start and at 255 past the end. Mode 0 clears only the alpha
    // there; the ramp colour still enters the blend.
    EXPECT_EQ(g.getBitmap().at(100, 0), blendOver(gradientRamp(0, true), 0, 256));
    EXPECT_EQ(g.getBitmap().at(300, 0), blendOver(gradientRamp(255, true), 0, 256));
    // Halfway along the axis: trunc(64 x 255 / 128) = 127.
    EXPECT_EQ(g.getBitmap().at(192, 0), blendOver(gradientRamp(127, false), 0, 256));
    Gradient clamped(512, 512);
    // Mode 2 also holds the last index past the end, but keeps the ramp's alpha.
    setupGradient(clamped, 2, {64, 0}, {128, 0});
    clamped.update();
    EXPECT_EQ(clamped.getBitmap().at(300, 0), blendOver(gradientRamp(255, false), 0, 256));
}

TEST(Gradient, CoincidentPointsGiveIndexZeroOutside) {
    for (int32_t mode : {0, 1, 2, 3}) {
        Gradient g(512, 512);
        // Both points land on pixel (200, 200). With an axis of length zero the index cannot
        // depend on the position, so two distant probes must agree.
        setupGradient(g, mode, {100, 100}, {100, 100});
        g.update();
        // Index 0, outside (mode 1 folds 0 to 255); mode 3 is never outside.
        int32_t k = mode == 1 ? 255 : 0;
        uint32_t expected = blendOver(gradientRamp(k, mode <= 1), 0, 256);
        EXPECT_EQ(g.getBitmap().at(0, 0), expected) << mode;
        EXPECT_EQ(g.getBitmap().at(300, 7), expected) << mode;
    }
}

TEST(Gradient, ModeThreeMirrorsBeyondTheEnd) {
    Gradient g(512, 512);
    // The end lies at pixel 128, so x = 192 is one and a half spans out: trunc(192 x 255 / 128) =
    // 382 = 256 + 126.
    setupGradient(g, 3, {0, 0}, {64, 0}); // x 0..128: n = trunc(x x 255 / 128)
    g.update();
    // x = 192: n = 382, bit 8 set: k = 255 - 126 = 129.
    EXPECT_EQ(g.getBitmap().at(192, 3), blendOver(gradientRamp(129, false), 0, 256));
}

// --- PerlinNoise: the direct per-pixel reading of the rule, to compare the
// cached implementation with ---

namespace {

// Bilinear interpolation of noise2 between the four lattice points around (x, y). Sums are formed
// in double and rounded to float at each assignment. Keep that rounding: pixels are compared for
// equality, and a small difference can change a truncated channel.
float referenceInterpolated(int32_t seed, float x, float y) {
    auto cell = [](float v, int32_t& i, float& f) {
        i = static_cast<int32_t>(v);
        // The cast truncates toward zero, so a negative value steps down once more: -0.25 gives
        // cell -1 with f = 0.75. A whole number such as -2.0 gives cell -3 with f = 1, which puts
        // the full weight on lattice point -2.
        if (v < 0) i -= 1;
        f = static_cast<float>(static_cast<double>(v) - i);
        if (f < 0) f = -f;
    };
    int32_t i, j;
    float f, g;
    cell(x, i, f);
    cell(y, j, g);
    const float a =
        static_cast<float>(noise2(seed, i, j) * (1.0 - f) + noise2(seed, i + 1, j) * static_cast<double>(f));
    const float b = static_cast<float>(noise2(seed, i, j + 1) * (1.0 - f) +
                                       noise2(seed, i + 1, j + 1) * static_cast<double>(f));
    return static_cast<float>(a * (1.0 - g) + b * static_cast<double>(g));
}

// Adds octaves at frequencies 1, 2, 4 and so on, each weighted p times the one before, and shifts
// the sum by 0.5. With no octaves every sample is 0.5, which referencePerlin turns into the low
// colour.
float referenceFractal(int32_t seed, int32_t octaves, float p, float amp0, float x, float y) {
    if (octaves < 1) return 0.5f;
    float sum = 0, q = 1, a = amp0;
    for (int o = 1; o <= octaves; ++o) {
        const float n = referenceInterpolated(seed, static_cast<float>(q * static_cast<double>(x)),
                                              static_cast<float>(q * static_cast<double>(y)));
        sum = static_cast<float>(sum + static_cast<double>(n) * a);
        q = static_cast<float>(q * 2.0);
        a = static_cast<float>(static_cast<double>(a) * p);
    }
    return static_cast<float>(sum + 0.5);
}

Bitmap referencePerlin(int32_t w, int32_t h, int32_t persistence, int32_t octaves, int32_t seed, bool tiled,
                       uint32_t low, uint32_t high) {
    const float p = static_cast<float>(persistence / 255.0);
    // The total doubles each term and has one term more than referenceFractal adds, which keeps
    // the sum of the amplitudes to about one half at most. For p = 1 and 3 octaves the total is 8,
    // amp0 is 0.125 and the amplitudes add up to 0.375.
    float total = 0;
    for (int k = 0; k <= octaves; ++k)
        total = static_cast<float>(total + 2.0 * std::pow(static_cast<double>(p), k));
    const float amp0 = static_cast<float>(1.0 / total);
    std::vector<float> samples;
    float mx = 0, mn = 1;
    float y = 0;
    // Coordinates grow by repeated addition, rounded to float at each step. Computing row / h
    // instead could differ in the last bits and so in a pixel.
    for (int32_t row = 0; row < h; ++row, y = static_cast<float>(y + 1.0 / h)) {
        float x = 0;
        for (int32_t col = 0; col < w; ++col, x = static_cast<float>(x + 1.0 / w)) {
            float s;
            if (tiled) {
                // Blends four copies shifted by 1 in x and y, with weights that sum to 1. At x = 0
                // only unshifted x counts; as x nears 1 the weight moves to x - 1, close to 0, so
                // the right edge meets the left. The same holds for y. Shifted coordinates are
                // negative, which exercises the v < 0 step above.
                const float xm = static_cast<float>(x - 1.0), ym = static_cast<float>(y - 1.0);
                s = static_cast<float>(
                    (1.0 - x) * (1.0 - y) * referenceFractal(seed, octaves, p, amp0, x, y) +
                    static_cast<double>(x) * (1.0 - y) * referenceFractal(seed, octaves, p, amp0, xm, y) +
                    (1.0 - x) * static_cast<double>(y) * referenceFractal(seed, octaves, p, amp0, x, ym) +
                    static_cast<double>(x) * y * referenceFractal(seed, octaves, p, amp0, xm, ym));
            } else {
                s = referenceFractal(seed, octaves, p, amp0, x, y);
            }
            samples.push_back(s);
            if (s > mx) mx = s;
            if (s < mn) mn = s;
        }
    }
    Bitmap out(w, h);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The stretch needs the extremes of the whole image, so colours wait until all samples are
        // taken. Equal extremes give t = 0 instead of 0 / 0.
        const float t =
            mx == mn
                ? 0.0f
                : static_cast<float>((samples[i] - static_cast<double>(mn)) / (static_cast<double>(mx) - mn));
        uint32_t ch[4];
        // Channels interpolate separately and truncate, and high may be below low: low 255, high 0
        // and t = 0.25 give trunc(191.25) = 191.
        for (int c = 0; c < 4; ++c)
            ch[c] = static_cast<uint32_t>(
                static_cast<int32_t>(t * static_cast<double>(channelOf(high, c)) +
                                     (1.0 - t) * static_cast<double>(channelOf(low, c))));
        out.pixels()[i] = packPixel(ch[0], ch[1], ch[2], ch[3]);
    }
    return out;
}

} // namespace

// persistence is in 255ths: 255 weights all octaves equally, and 0 leaves only the first one.
struct PerlinCase {
    int32_t w, h, persistence, octaves, seed;
    bool tiled;
};

class PerlinNoiseMatchesDirectRule : public ::testing::TestWithParam<PerlinCase> {};

TEST_P(PerlinNoiseMatchesDirectRule, PixelForPixel) {
    const PerlinCase c = GetParam();
    FixedBitmap size(c.w, c.h);
    PerlinNoise noise(256, 256);
    noise.addInput(&size);
    noise.persistence.setValue(c.persistence);
    noise.octaves.setValue(c.octaves);
    noise.seed.setValue(c.seed);
    noise.tiling.setValue(c.tiled ? 1 : 0);
    // Blue falls from 255 to 0 while the other channels rise, so both directions of interpolation
    // are compared.
    noise.low.setComponents(rgba(0, 40, 255, 10));
    noise.high.setComponents(rgba(255, 200, 0, 250));
    noise.update();
    Bitmap expected = referencePerlin(c.w, c.h, c.persistence, c.octaves, c.seed, c.tiled,
                                      rgba(0, 40, 255, 10), rgba(255, 200, 0, 250));
    ASSERT_EQ(noise.getBitmap().width(), c.w);
    for (size_t i = 0; i < expected.pixelCount(); ++i)
        ASSERT_EQ(noise.getBitmap().pixels()[i], expected.pixels()[i]) << "pixel " << i;
}

// The cases mix plain and tiled output, sides such as 30 and 17 whose reciprocals are inexact in
// floating point, a negative seed and persistence at both ends of its range.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerlinNoiseMatchesDirectRule,
    ::testing::Values(PerlinCase{64, 48, 128, 5, 3, false}, PerlinCase{64, 48, 200, 4, 11, true},
                      PerlinCase{30, 17, 90, 6, -5, false}, PerlinCase{30, 17, 255, 3, 1, true},
                      PerlinCase{16, 16, 0, 1, 0, false}, PerlinCase{8, 300, 180, 9, 77, false},
                      PerlinCase{256, 64, 160, 8, 2, true}));

TEST(PerlinNoise, AllSamplesEqualGivesTheLowColour) {
    PerlinNoise noise(256, 256);
    // Zero octaves make the samples equal, so the stretch has no range to work with. No input is
    // connected, and the output is then 512 wide although the constructor gets 256.
    noise.octaves.setValue(0);
    noise.low.setComponents(rgba(1, 2, 3, 4));
    noise.high.setComponents(rgba(200, 200, 200, 200));
    noise.update();
    EXPECT_EQ(noise.getBitmap().width(), 512);
    EXPECT_EQ(noise.getBitmap().at(17, 300), rgba(1, 2, 3, 4));
}

TEST(PerlinNoise, StretchesToTheFullRange) {
    FixedBitmap size(64, 64);
    PerlinNoise noise(256, 256);
    noise.addInput(&size);
    noise.persistence.setValue(128);
    noise.octaves.setValue(4);
    noise.seed.setValue(9);
    noise.low.setComponents(rgba(0, 0, 0, 0));
    noise.high.setComponents(rgba(255, 255, 255, 255));
    noise.update();
    // The smallest sample maps to t = 0 and the largest to t = 1, so 0 and 255 must both occur.
    // Red can stand for the other channels because all have the same limits.
    uint32_t lo = 255, hi = 0;
    const Bitmap& b = noise.getBitmap();
    for (size_t i = 0; i < b.pixelCount(); ++i) {
        lo = std::min(lo, redOf(b.pixels()[i]));
        hi = std::max(hi, redOf(b.pixels()[i]));
    }
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 255u);
}

// --- PerlinNoise2 ---

TEST(PerlinNoise2, TablesFollowTheRandomSequence) {
    // A build reads what the previous one left in entry 256, so without the reset the tables would
    // depend on earlier tests.
    resetGradientNoiseTables();
    seedRandom(1);
    buildGradientNoiseTables();
    const auto& t = gradientNoiseTables();
    // The first slot: three draws, stored in reverse order, if inside the unit ball.
    seedRandom(1);
    int32_t r1 = nextRandom(), r2 = nextRandom(), r3 = nextRandom();
    // Maps a draw to a multiple of 1/256 from -1 to just below 1: r = 600 gives (88 - 256) / 256 =
    // -0.65625.
    auto v = [](int32_t r) { return ((r % 512) - 256) / 256.0f; };
    float x = v(r3), y = v(r2), z = v(r1);
    // A triple outside the unit ball is rejected and the slot is filled from later draws, so there
    // is nothing to compare in that case.
    if (x * x + y * y + z * z <= 1.0f) {
        const double len =
            std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
        EXPECT_FLOAT_EQ(t.gradient[0][0], static_cast<float>(x / len));
        EXPECT_FLOAT_EQ(t.gradient[0][2], static_cast<float>(z / len));
    }
    for (int i = 0; i < 256; ++i) {
        const float* g = t.gradient[i];
        EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-5f) << i;
    }
    // The copies, and entry 256 carried into the next build.
    for (int i = 0; i <= 257; ++i)
        EXPECT_EQ(t.permutation[256 + i], t.permutation[i]) << i;
    // Entry 0 ends up in entry 256 when a build finishes, and this is the value the next build
    // starts from.
    EXPECT_EQ(t.permutation[256], t.permutation[0]);
}

TEST(PerlinNoise2, EntryTwoFiftySixCarriesOver) {
    // First build: entry 256 is 0 and takes part in the first swap.
    resetGradientNoiseTables();
    seedRandom(5);
    buildGradientNoiseTables();
    const int32_t carried = gradientNoiseTables().permutation[256];
    int32_t firstBuild[256];
    // Copied out because the next build overwrites the shared tables.
    std::copy(gradientNoiseTables().permutation, gradientNoiseTables().permutation + 256, firstBuild);
    // Same seed again: only the carried entry differs at the start.
    seedRandom(5);
    buildGradientNoiseTables();
    bool differs = false;
    for (int i = 0; i < 256; ++i)
        differs |= firstBuild[i] != gradientNoiseTables().permutation[i];
    // The carried value enters the first 256 entries with the first swap, and the later swaps are
    // the same in both builds. The results therefore differ in exactly one entry, or in none if
    // the carried value is 0, as after a reset.
    EXPECT_EQ(differs, carried != 0);
    // Replaying the swaps by hand from the same draws.
    resetGradientNoiseTables();
    seedRandom(5);
    buildGradientNoiseTables();
    const int32_t carry = gradientNoiseTables().permutation[256];
    // The build draws its gradients before the permutation, so the replay must use up those draws
    // first. Their number is not fixed, since rejected triples are drawn again, and one different
    // decision would shift all later draws.
    seedRandom(5);
    for (int slot = 0; slot < 256; ++slot)
        for (;;) {
            int32_t a = nextRandom(), b = nextRandom(), c = nextRandom();
            auto v = [](int32_t r) { return ((r % 512) - 256) / 256.0; };
            double s = v(a) * v(a) + v(b) * v(b) + v(c) * v(c);
            if (static_cast<float>(s) <= 1.0f) break;
        }
    int32_t perm[257];
    for (int i = 0; i < 256; ++i)
        perm[i] = i;
    perm[256] = carry;
    // Walks the even indices from 256 down to 2, with one draw per swap; entry 0 and the odd
    // entries move only when drawn as partner. Entry 256 takes part in the first swap alone, which
    // brings the carried value in and moves another out.
    for (int i = 256; i >= 2; i -= 2)
        std::swap(perm[i], perm[nextRandom() % 256]);
    // No reset here: this build must find the carry in entry 256, as the replay did.
    seedRandom(5);
    buildGradientNoiseTables();
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(gradientNoiseTables().permutation[i], perm[i]) << i;
}

TEST(PerlinNoise2, OctaveThreeToThreeIsOneOctaveOfEightCells) {
    FixedBitmap size(64, 32);
    PerlinNoise2 noise(256, 256);
    noise.addInput(&size);
    // Octave 3 has 2^3 = 8 cells across the 64 pixels, so a cell is 8 pixels wide. Rows use the
    // same step, so 32 rows hold 4 cells.
    noise.firstOctave.setValue(3);
    noise.lastOctave.setValue(3);
    noise.seed.setValue(1234);
    noise.low.setComponents(rgba(0, 0, 0, 0));
    noise.high.setComponents(rgba(255, 128, 64, 255));
    resetGradientNoiseTables();
    noise.update();
    const Bitmap& b = noise.getBitmap();
    ASSERT_EQ(b.width(), 64);
    // Frequency 8 / 64 per pixel, amplitude 1; the tables are the ones just built.
    for (int32_t y = 0; y < 32; y += 5)
        for (int32_t x = 0; x < 64; x += 3) {
            // gradientNoise reads the tables of the latest build, so the expected values must be
            // computed after update() and before another build.
            const float n = gradientNoise(static_cast<float>(x * 0.125), static_cast<float>(y * 0.125), 0.0f);
            const float sum = static_cast<float>(0.0f + n * 1.0);
            const float v = static_cast<float>(sum * 0.5 + 0.5);
            // The value is truncated and only its low byte compared, with no clamping: v = 1.01
            // would give 257 and read as 1.
            const uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(v * 255.0 + (1.0 - v) * 0.0));
            const uint32_t g = static_cast<uint32_t>(static_cast<int32_t>(v * 128.0 + (1.0 - v) * 0.0));
            ASSERT_EQ(redOf(b.at(x, y)), r & 255) << x << "," << y;
            ASSERT_EQ(greenOf(b.at(x, y)), g & 255) << x << "," << y;
        }
    // Lattice points (every 8 pixels) have noise 0: the middle of the range.
    EXPECT_EQ(redOf(b.at(0, 0)), 127u);
    EXPECT_EQ(redOf(b.at(8, 16)), 127u);
}

TEST(PerlinNoise2, OctaveZeroIsFlatAndReversedOctavesAreFlat) {
    for (auto [a, b] : {std::pair{0, 0}, {5, 2}}) {
        FixedBitmap size(16, 16);
        PerlinNoise2 noise(256, 256);
        noise.addInput(&size);
        noise.firstOctave.setValue(a);
        noise.lastOctave.setValue(b);
        noise.low.setComponents(rgba(0, 0, 0, 0));
        noise.high.setComponents(rgba(255, 255, 255, 255));
        noise.update();
        // A sum of 0 gives v = 0.5, and 127.5 truncates to 127. The range from 5 to 2 holds no
        // octave to add.
        for (size_t i = 0; i < noise.getBitmap().pixelCount(); ++i)
            ASSERT_EQ(noise.getBitmap().pixels()[i], rgba(127, 127, 127, 127)) << a << ".." << b;
    }
}

TEST(PerlinNoise2, DependsOnTheBuildBefore) {
    // Each run creates its own operator, so what one run hands to the next lies outside it, in the
    // shared tables.
    auto run = [](int32_t seed) {
        FixedBitmap size(32, 32);
        PerlinNoise2 noise(256, 256);
        noise.addInput(&size);
        noise.firstOctave.setValue(2);
        noise.lastOctave.setValue(4);
        noise.seed.setValue(seed);
        noise.low.setComponents(rgba(0, 0, 0, 0));
        noise.high.setComponents(rgba(255, 255, 255, 255));
        noise.update();
        return checksum(noise.getBitmap());
    };
    resetGradientNoiseTables();
    const uint64_t fresh = run(3);
    resetGradientNoiseTables();
    EXPECT_EQ(run(3), fresh);
    // Another instance built in between changes what entry 256 carries.
    resetGradientNoiseTables();
    run(8);
    // This is compared with a repeat of the same two builds and not with fresh: if seed 8 left 0
    // in entry 256, the tables would equal those built after a reset.
    const uint64_t afterOther = run(3);
    resetGradientNoiseTables();
    run(8);
    EXPECT_EQ(run(3), afterOther);
}
