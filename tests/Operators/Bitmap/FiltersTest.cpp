/*
 * Checks the filters AdjustLevel2D, Blur, Displace and NormalMap against values worked out from
 * their formulas. Blur is also compared pixel by pixel with a slow reference: referenceKernel
 * builds the weights, referencePass applies them along one axis, and referenceBlur chains the
 * passes as the direction demands. Truncation and the places where values are narrowed to float
 * are part of the expected results, so the order of arithmetic in the reference matters. Sources
 * have to be attached and parameters set before update, after which the bitmap is read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BitmapTestSupport.h"
#include "Operators/Bitmap/AdjustLevel2D.h"
#include "Operators/Bitmap/Blur.h"
#include "Operators/Bitmap/Displace.h"
#include "Operators/Bitmap/NormalMap.h"
#include "math/Scalar.h"

using namespace lantern;
using namespace lantern::test;

// --- AdjustLevel2D ---

namespace {
// Each argument packs four channel values into one word, so 0x80808080 means 128 for every channel
// and the channels can have different limits.
void setLevels(AdjustLevel2D& op, uint32_t inLow, uint32_t inHigh, uint32_t level, uint32_t outLow,
               uint32_t outHigh) {
    op.inLow.setComponents(inLow);
    op.inHigh.setComponents(inHigh);
    op.level.setComponents(level);
    op.outLow.setComponents(outLow);
    op.outHigh.setComponents(outHigh);
}
} // namespace

TEST(AdjustLevel2D, IdentitySettingsLoseALittle) {
    Bitmap in(4, 1);
    in.at(0, 0) = rgba(100, 255, 0, 128);
    in.at(1, 0) = rgba(1, 2, 254, 200);
    FixedBitmap source(in);
    AdjustLevel2D op(256, 256);
    op.addInput(&source);
    // The index is capped at 255 but the output divides by 256, so even white loses one: 255 x 255
    // / 256 = 254. Likewise 100 becomes 99.
    setLevels(op, 0, 0xFFFFFFFF, 0x80808080, 0, 0xFFFFFFFF);
    op.update();
    // out = 255 x min(trunc(c x 256 / 255), 255) / 256.
    EXPECT_EQ(op.getBitmap().at(0, 0), rgba(99, 254, 0, 127));
    EXPECT_EQ(op.getBitmap().at(1, 0), rgba(0, 1, 253, 199));
}

TEST(AdjustLevel2D, EqualLowAndHighIsAStep) {
    Bitmap in(3, 1);
    in.at(0, 0) = rgba(49, 50, 51, 255);
    FixedBitmap source(in);
    AdjustLevel2D op(256, 256);
    op.addInput(&source);
    // With equal limits the input range is 0 and offers nothing to divide by, so the result
    // depends just on which side of 50 a value lies. The alpha of 255 lies above it and gives 199
    // too.
    setLevels(op, rgba(50, 50, 50, 50), rgba(50, 50, 50, 50), 0x80808080, rgba(10, 10, 10, 10),
              rgba(200, 200, 200, 200));
    op.update();
    // Below: entry 0; equal: entry 0; above: entry 255 (10 + 190 x 255 / 256 = 199).
    EXPECT_EQ(op.getBitmap().at(0, 0), rgba(10, 10, 199, 199));
}

TEST(AdjustLevel2D, InvertedOutputRangeTruncatesTowardZero) {
    Bitmap in(1, 1);
    in.at(0, 0) = rgba(1, 128, 255, 0);
    FixedBitmap source(in);
    AdjustLevel2D op(256, 256);
    op.addInput(&source);
    // The output falls from 255 to 0, so the scaled term is negative. Rounding it down, as a right
    // shift does, would give 254 and 127 for the first two channels instead of 255 and 128.
    setLevels(op, 0, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF, 0);
    op.update();
    // 255 + (-255 x v) / 256: v = 1 gives 255 - 0, v = 128 gives 255 - 127, v = 255: 255 - 254.
    EXPECT_EQ(op.getBitmap().at(0, 0), rgba(255, 128, 1, 255));
}

TEST(AdjustLevel2D, WithoutInputIsOpaqueBlack) {
    AdjustLevel2D op(256, 256);
    op.update();
    // Without an input the size is 512, not the 256 given to the constructor.
    EXPECT_EQ(op.getBitmap().width(), 512);
    EXPECT_EQ(op.getBitmap().at(3, 3), kOpaqueBlack);
}

// --- Blur: the rule read literally, tap by tap, to compare with ---

namespace {

// Returns 2r + 1 weights with the centre at index r; r must not be negative. Shape 1 is a tent,
// for r = 2 the weights 1, 2, 3, 2, 1. Shape 2 is a Gaussian with sigma r / 3, skipped for r = 0,
// where sigma would be 0 and the single weight stays 1. Other shapes keep equal weights.
std::vector<float> referenceKernel(int32_t shape, int32_t r) {
    std::vector<float> k(2 * r + 1, 1.0f);
    if (shape == 1)
        for (int32_t i = 0; i <= 2 * r; ++i)
            k[i] = static_cast<float>(i < r ? i + 1 : i == r ? r + 1 : 2 * r - i + 1);
    if (shape == 2 && r > 0) {
        const float sigma = static_cast<float>(r / 3.0);
        for (int32_t i = 0; i <= 2 * r; ++i)
            k[i] =
                static_cast<float>(std::exp(-static_cast<double>((i - r) * (i - r)) / (2.0 * sigma * sigma)) /
                                   (static_cast<double>(sigma) * std::sqrt(2.0 * static_cast<double>(kPi))));
    }
    return k;
}

// Filters along one axis. Sums are formed in double but stored as float after every tap, so the
// tap order influences the last bits and has to stay ascending.
void referencePass(const Bitmap& src, Bitmap& dst, bool horizontal, const std::vector<float>& k, int32_t r,
                   bool wrap, int32_t amp) {
    const int32_t w = src.width(), h = src.height(), n = horizontal ? w : h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t p = horizontal ? x : y;
            float sc[4] = {0, 0, 0, 0}, s = 0;
            // A tap outside the image is skipped together with its weight, so s holds just the
            // weights in use and edges are averaged over fewer pixels. When wrapping, the index is
            // masked with n - 1. For a size such as 20 that is no modulo, since 20 & 19 = 16, but
            // it stays inside the image.
            for (int32_t q = p - r; q <= p + r; ++q) {
                int32_t at = q;
                if (wrap)
                    at = q & (n - 1);
                else if (q < 0 || q >= n)
                    continue;
                const float wgt = k[q - p + r];
                const uint32_t px = horizontal ? src.at(at, y) : src.at(x, at);
                for (int c = 0; c < 4; ++c)
                    sc[c] = static_cast<float>(static_cast<double>(sc[c]) +
                                               static_cast<double>(wgt) * channelOf(px, c));
                s = static_cast<float>(static_cast<double>(s) + wgt);
            }
            // 0.0625 is 1/16, so an amplification of 16 is neutral. s cannot be 0, because the
            // centre tap is never skipped and its weight is positive.
            const float scale = static_cast<float>(1.0 / s * amp * 0.0625);
            uint32_t out[4];
            for (int c = 0; c < 4; ++c) {
                double v = static_cast<double>(sc[c]) * scale;
                // The upper limit comes before the conversion, since a double too large for
                // int32_t has no defined result. Negative values, which a negative amplification
                // produces, become 0 afterwards.
                if (v > 255.0) v = 255.0;
                int32_t o = static_cast<int32_t>(v);
                out[c] = static_cast<uint32_t>(o < 0 ? 0 : o);
            }
            dst.at(x, y) = packPixel(out[0], out[1], out[2], out[3]);
        }
}

Bitmap referenceBlur(const Bitmap& src, int32_t shape, int32_t dir, bool wrap, int32_t r, int32_t amp) {
    // Unknown shapes fall back to the box, which the case with shape 7 exercises.
    const auto k = referenceKernel(shape == 1 || shape == 2 ? shape : 0, r);
    Bitmap out(src.width(), src.height()), mid(src.width(), src.height());
    if (dir == 0) referencePass(src, out, true, k, r, wrap, amp);
    if (dir == 1) referencePass(src, out, false, k, r, wrap, amp);
    if (dir == 2) {
        // The intermediate image holds whole bytes, so rounding happens twice, and so does the
        // amplification: 32 in both directions multiplies by 4.
        referencePass(src, mid, true, k, r, wrap, amp);
        referencePass(mid, out, false, k, r, wrap, amp);
    }
    return out;
}

// The result is copied because blur and its bitmap end with this function.
Bitmap runBlur(const Bitmap& in, int32_t shape, int32_t dir, bool wrap, int32_t r, int32_t amp) {
    FixedBitmap source(in);
    Blur blur(256, 256);
    blur.addInput(&source);
    blur.shape.setValue(shape);
    blur.direction.setValue(dir);
    blur.wrap.setValue(wrap ? 1 : 0);
    blur.radius.setValue(r);
    blur.amplify.setValue(amp);
    blur.update();
    Bitmap out;
    out.copyFrom(blur.getBitmap());
    return out;
}

} // namespace

// The case list fills these fields by position, so their order must not change without changing
// the list.
struct BlurCase {
    int32_t w, h, shape, dir;
    bool wrap;
    int32_t r, amp;
};

class BlurMatchesTapByTapRule : public ::testing::TestWithParam<BlurCase> {};

TEST_P(BlurMatchesTapByTapRule, PixelForPixel) {
    const BlurCase c = GetParam();
    // The seed depends on the radius, so cases of the same size but different radius do not share
    // their pixels.
    const Bitmap in = patternBitmap(c.w, c.h, 42 + c.r);
    const Bitmap got = runBlur(in, c.shape, c.dir, c.wrap, c.r, c.amp);
    const Bitmap want = referenceBlur(in, c.shape, c.dir, c.wrap, c.r, c.amp);
    ASSERT_EQ(got.width(), c.w);
    // Compared pixel by pixel instead of by checksum, so a failure names the first differing
    // position.
    for (size_t i = 0; i < want.pixelCount(); ++i)
        ASSERT_EQ(got.pixels()[i], want.pixels()[i]) << "pixel " << i;
}

// The two large tents sit on either side of float's exact integer range. For radius 255 the
// weights add up to 256 x 256 and the largest sum is 65536 x 255 = 16711680, below 2^24 =
// 16777216. For radius 256 it is 66049 x 255 = 16842495, so rounding and with it the tap order
// begin to matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlurMatchesTapByTapRule,
    ::testing::Values(BlurCase{32, 16, 0, 0, false, 1, 16}, BlurCase{32, 16, 0, 1, false, 3, 16},
                      BlurCase{32, 16, 0, 2, false, 5, 16}, BlurCase{32, 16, 0, 2, true, 5, 16},
                      BlurCase{20, 12, 0, 2, true, 4, 16},   // wrap on sizes that are not powers of two
                      BlurCase{16, 16, 0, 2, false, 40, 16}, // radius beyond the image
                      BlurCase{16, 16, 0, 2, true, 40, 16},  // window wraps more than once
                      BlurCase{32, 16, 1, 2, false, 4, 16}, BlurCase{32, 16, 1, 2, true, 4, 24},
                      BlurCase{24, 10, 1, 2, true, 7, 16}, BlurCase{16, 16, 1, 2, false, 30, 16},
                      BlurCase{64, 64, 1, 2, false, 255, 16}, // largest exact tent
                      BlurCase{64, 8, 1, 0, false, 256, 16},  // tent beyond 2^24: taps in order
                      BlurCase{32, 16, 2, 2, false, 6, 16}, BlurCase{32, 16, 2, 2, true, 6, 16},
                      BlurCase{32, 16, 2, 1, false, 0, 16}, BlurCase{32, 16, 0, 2, false, 0, 16},
                      BlurCase{32, 16, 0, 2, false, 2, 32}, BlurCase{32, 16, 0, 2, false, 2, 5},
                      BlurCase{32, 16, 0, 2, false, 2, -16}, BlurCase{32, 16, 7, 2, false, 3, 16},
                      BlurCase{160, 150, 0, 2, false, 16, 16}, BlurCase{160, 150, 1, 2, true, 9, 16},
                      BlurCase{1, 1, 0, 2, false, 3, 16}, BlurCase{1, 5, 1, 2, true, 2, 16},
                      // Large enough for two threads: the pass between the
                      // directions is shared by both.
                      BlurCase{256, 256, 0, 2, false, 8, 16}, BlurCase{256, 256, 1, 2, false, 8, 16},
                      BlurCase{256, 256, 2, 2, true, 8, 16}));

// Missing taps leave the divisor too, so the border does not darken. The wrapped run has all three
// taps: (0 + 10 + 20) / 3 = 10.
TEST(Blur, BoxRadiusOneAtTheLeftEdgeAveragesTwoPixels) {
    Bitmap in(4, 1);
    in.at(0, 0) = rgba(10, 0, 0, 255);
    in.at(1, 0) = rgba(20, 0, 0, 255);
    in.at(2, 0) = rgba(60, 0, 0, 255);
    in.at(3, 0) = rgba(0, 0, 0, 255);
    const Bitmap out = runBlur(in, 0, 0, false, 1, 16);
    EXPECT_EQ(redOf(out.at(0, 0)), 15u); // (10 + 20) / 2
    EXPECT_EQ(redOf(out.at(1, 0)), 30u); // (10 + 20 + 60) / 3
    EXPECT_EQ(redOf(out.at(3, 0)), 30u); // (60 + 0) / 2
    // Wrapped: the left edge reads the last pixel too.
    EXPECT_EQ(redOf(runBlur(in, 0, 0, true, 1, 16).at(0, 0)), 10u);
}

TEST(Blur, AmplificationThirtyTwoDoublesAndClamps) {
    Bitmap in(3, 1);
    in.at(0, 0) = rgba(50, 200, 0, 100);
    in.at(1, 0) = rgba(50, 200, 0, 100);
    in.at(2, 0) = rgba(50, 200, 0, 100);
    const Bitmap out = runBlur(in, 0, 0, false, 1, 32);
    // 32 / 16 = 2, so 50 becomes 100, 200 would become 400 and stops at 255, and alpha is
    // amplified like the colours.
    EXPECT_EQ(out.at(1, 0), rgba(100, 255, 0, 200));
}

TEST(Blur, UniformWhiteStaysWhite) {
    Bitmap in(64, 64);
    in.fill(0xFFFFFFFFu);
    // The result is truncated, so a scaled sum just below 255 would already show as 254.
    EXPECT_EQ(runBlur(in, 0, 2, false, 16, 16).at(30, 30), 0xFFFFFFFFu);
}

TEST(Blur, OtherDirectionsWriteNothing) {
    Bitmap in = patternBitmap(8, 8);
    FixedBitmap source(in);
    Blur blur(256, 256);
    blur.addInput(&source);
    blur.direction.setValue(3);
    blur.radius.setValue(2);
    blur.update();
    // Freshly resized to 8 x 8: opaque black, untouched.
    EXPECT_EQ(blur.getBitmap().at(4, 4), kOpaqueBlack);
}

TEST(Blur, KernelShapes) {
    FixedBitmap source(4, 4);
    Blur blur(256, 256);
    blur.addInput(&source);
    blur.shape.setValue(1);
    blur.radius.setValue(2);
    blur.update();
    EXPECT_EQ(blur.kernel(), (std::vector<float>{1, 2, 3, 2, 1}));
    blur.shape.setValue(2);
    // A radius of 0 would make sigma 0; the kernel has to be a single weight of 1 instead.
    blur.radius.setValue(0);
    blur.update();
    EXPECT_EQ(blur.kernel(), (std::vector<float>{1}));
    // A negative radius must end up as one tap, not as a negative kernel size.
    blur.radius.setValue(-4);
    blur.update();
    EXPECT_EQ(blur.kernel().size(), 1u);
}

// --- Displace ---

TEST(Displace, NeutralOffsetMapReproducesTheImage) {
    Bitmap image = patternBitmap(32, 16);
    Bitmap map(32, 16);
    // 128 in red and green means no shift, whatever the strength. Blue and alpha hold odd values
    // to show that they are ignored.
    map.fill(rgba(128, 128, 17, 99));
    FixedBitmap a(image), m(map);
    Displace op(512, 512);
    op.addInput(&a);
    op.addInput(&m);
    op.strength.setComponents({300, -200});
    op.update();
    EXPECT_EQ(checksum(op.getBitmap()), checksum(image));
}

TEST(Displace, OffsetModeShiftsByStrengthAndClampsOrWraps) {
    Bitmap image = patternBitmap(16, 16);
    Bitmap map(16, 16);
    map.fill(rgba(128 + 64, 128 - 32, 0, 0)); // dx = 128 x 64 >> 7 = 64, dy = (256 x -32) >> 7 = -64
    FixedBitmap a(image), m(map);
    Displace op(512, 512);
    op.addInput(&a);
    op.addInput(&m);
    op.strength.setComponents({128, 256});
    op.update();
    // Column 0 + 64 is held at 15 and row 5 - 64 at 0.
    EXPECT_EQ(op.getBitmap().at(0, 5), image.at(15, 0)); // clamped
    op.wrap.setValue(1);
    op.update();
    // Wrapped, 67 & 15 = 3 and -59 & 15 = 5: the shift of 64 is a multiple of the size and leads
    // back to the same pixel.
    EXPECT_EQ(op.getBitmap().at(3, 5), image.at((3 + 64) & 15, (5 - 64) & 15));
}

TEST(Displace, HeightMapSlopes) {
    Bitmap image = patternBitmap(16, 16);
    Bitmap map(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            map.at(x, y) = rgba(x * 10, 0, 0, 255);
    FixedBitmap a(image), m(map);
    Displace op(512, 512);
    op.addInput(&a);
    op.addInput(&m);
    op.mode.setValue(1);
    // Red rises by 10 per column and is equal in all rows, so the vertical strength of 5 has no
    // slope to act on.
    op.strength.setComponents({2, 5});
    op.update();
    // sx = trunc(x - 0.1 x 2 x (R(x-1) - R(x+1))) = trunc(x + 4.0000000000000009) = x + 4; sy = y.
    EXPECT_EQ(op.getBitmap().at(5, 7), image.at(9, 7));
    // At x = 0 the left neighbour clamps to 0: -0.1 x 2 x (0 - 10) = 2.
    EXPECT_EQ(op.getBitmap().at(0, 7), image.at(2, 7));
}

TEST(Displace, MapOfAnotherSizeIsClampedNotOverrun) {
    Bitmap image = patternBitmap(32, 32);
    Bitmap map(8, 4);
    // The map covers a small part of the image. Clamped reads beyond it still find the neutral
    // 128, so the image must come out unchanged.
    map.fill(rgba(128, 128, 0, 0));
    FixedBitmap a(image), m(map);
    Displace op(512, 512);
    op.addInput(&a);
    op.addInput(&m);
    op.update();
    EXPECT_EQ(checksum(op.getBitmap()), checksum(image));
    // Slope mode reads the neighbours of a map pixel as well, which goes one step further past the
    // small map's edge.
    op.mode.setValue(1);
    op.wrap.setValue(1);
    op.update();
    EXPECT_EQ(op.getBitmap().width(), 32);
}

TEST(Displace, OneInputIsOpaqueBlack) {
    FixedBitmap a(patternBitmap(8, 8));
    Displace op(512, 512);
    op.addInput(&a);
    op.update();
    // The displacement needs both image and map; an image alone is not passed through.
    EXPECT_EQ(op.getBitmap().at(2, 2), kOpaqueBlack);
}

// --- NormalMap ---

TEST(NormalMap, FlatHeightIsStraightUp) {
    Bitmap height(8, 8);
    // Red is the height and is handed on as alpha. A flat area has the normal (0, 0, 1), which n x
    // 127 + 128 encodes as (128, 128, 255).
    height.fill(rgba(77, 1, 2, 3));
    FixedBitmap source(height);
    NormalMap op(512, 512);
    op.addInput(&source);
    op.strength.setValue(2.0f);
    op.update();
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(op.getBitmap().pixels()[i], rgba(128, 128, 255, 77));
}

TEST(NormalMap, NeighboursWrapModuloSizeMinusOne) {
    Bitmap height(8, 4);
    height.fill(rgba(100, 0, 0, 0));
    height.at(0, 2) = rgba(180, 0, 0, 0); // column 0 of row 2
    FixedBitmap source(height);
    NormalMap op(512, 512);
    op.addInput(&source);
    op.strength.setValue(1.0f);
    op.update();
    // At x = W - 2 = 6 the right neighbour is (6 + 1) mod 7 = 0: n = (100 - 180, 0, 256).
    const double len = std::sqrt(80.0 * 80.0 + 256.0 * 256.0);
    // The unit vector is narrowed to float before scaling, and the conversion to integer
    // truncates: 90.1 becomes 90 here, and nz becomes 249.
    const uint32_t nx =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(-80.0 / len) * 127.0 + 128.0));
    const uint32_t nz =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(256.0 / len) * 127.0 + 128.0));
    // Green stays 128 because the rows above and below column 6 have the same height.
    EXPECT_EQ(op.getBitmap().at(6, 2), rgba(nx, 128, nz, 100));
    // x = 7 has (7 + 7) mod 7 = 0 on its left and 1 on its right: the
    // opposite slope. x = 1 has itself on its left: (1 + 7) mod 7 = 1.
    const uint32_t px =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(80.0 / len) * 127.0 + 128.0));
    EXPECT_EQ(op.getBitmap().at(7, 2), rgba(px, 128, nz, 100));
    // Its right neighbour, column 2, has height 100 too, so the raised column 0 is not seen from
    // here.
    EXPECT_EQ(op.getBitmap().at(1, 2), rgba(128, 128, 255, 100));
    // Negative strength: k = 256 / strength is negative too, and the
    // negation turns z back up while the slopes flip.
    op.strength.setValue(-1.0f);
    op.update();
    EXPECT_EQ(op.getBitmap().at(6, 2), rgba(px, 128, nz, 100));
    // Flat areas must still point up when the strength is negative.
    EXPECT_EQ(op.getBitmap().at(3, 0), rgba(128, 128, 255, 100));
}

TEST(NormalMap, TinyBitmapsHaveNoSlope) {
    // A size of 1 makes size - 1 zero, which cannot serve as a modulus, so such an axis needs its
    // own treatment.
    for (auto [w, h] : {std::pair{1, 1}, {1, 5}, {5, 1}}) {
        Bitmap height = patternBitmap(w, h);
        FixedBitmap source(height);
        NormalMap op(512, 512);
        op.addInput(&source);
        op.strength.setValue(1.0f);
        op.update();
        ASSERT_EQ(op.getBitmap().width(), w);
        if (w == 1 && h == 1) {
            // With one pixel there is no neighbour, so the whole result is known: straight up,
            // with the height as alpha.
            EXPECT_EQ(op.getBitmap().at(0, 0), rgba(128, 128, 255, redOf(height.at(0, 0))));
        }
    }
}
