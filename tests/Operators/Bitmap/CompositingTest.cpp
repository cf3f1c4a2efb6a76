/*
 * Checks the operators that combine or resample bitmaps: Merge, Transform2D, ImageSize and
 * CanvasSize. Merge is compared by checksum with ReferenceMerge, a plain serial model that carries
 * two weights from pixel to pixel. The other three run through small helpers that feed one fixed
 * source, set the parameters, update and copy the result out, because the operator dies with the
 * helper. ImageSize and CanvasSize get their parameters from a byte record, so the order of the
 * fields written there must match what readParameters consumes. Expected pixels are worked out by
 * hand, in integer or 16.16 fixed-point arithmetic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BitmapTestSupport.h"
#include "ByteBuilder.h"
#include "Operators/Bitmap/CanvasSize.h"
#include "Operators/Bitmap/ImageSize.h"
#include "Operators/Bitmap/Merge.h"
#include "Operators/Bitmap/Transform2D.h"
#include "core/ByteReader.h"

using namespace lantern;
using namespace lantern::test;

// --- Merge: one pixel at a time, in order, with the weights as state ---

namespace {

// Serial model of Merge. The weights wr and wl outlive a pixel and a layer: alpha modes 0 and 2 to
// 5 write them, colour mode 0 reads them, and alpha mode 1 and the default mode leave them alone.
// One object must therefore process all layers of a run in order.
struct ReferenceMerge {
    int32_t wr = 0, wl = 0;
    int32_t colorMode = 0, alphaMode = 0;
    bool clamp = false;
    uint32_t first = 0, second = 0;

    // Combines base channel x with layer channel y; c matters only in the default case. The result
    // may leave 0..255 and is narrowed later by store.
    int32_t f(int32_t x, int32_t y, int c) const {
        switch (colorMode) {
        case 0: {
            // beta is the layer's share of the result alpha on a 255 scale. Alpha mode 3 can make
            // wr smaller than wl, so beta is not limited to 255: alphas 2 and 255 give wr = 1 and
            // beta = 65025, and with y = 255 the product 4228250625 no longer fits an int32_t. The
            // 64-bit type keeps it exact until the deliberate wrap.
            int64_t beta = wr == 0 ? 0 : int64_t(wl) * 255 / wr;
            // 32-bit wrap of the products, as the blend computes them.
            int32_t t1 = static_cast<int32_t>(static_cast<uint32_t>((255 - beta) * x)) / 255;
            int32_t t2 = static_cast<int32_t>(static_cast<uint32_t>(beta * y * 255)) / 65025;
            return t1 + t2;
        }
        case 1:
            return x * y >> 8;
        case 2:
            // Shifting by 8 divides by 256, not 255, so black on black gives 255 - (65025 >> 8) =
            // 1, not 0.
            return 255 - ((255 - y) * (255 - x) >> 8);
        case 3:
            // The base value picks the branch, so x and y cannot be swapped. Both branches shift
            // by 7 because each covers half of the range.
            return x >= 128 ? 255 - ((255 - y) * (255 - x) >> 7) : x * y >> 7;
        case 4:
            // The test for 255 avoids a division by zero. Other values can go far beyond a byte: x
            // = 255 and y = 254 give 65280, which store turns into 255 when clamping and 0 when
            // wrapping.
            return y == 255 ? 255 : x * 256 / (255 - y);
        case 5:
            return x + y;
        case 6:
            return x - y;
        case 7:
            return x & y;
        case 8:
            return x | y;
        case 9:
            return x ^ y;
        case 10:
            return y != 0 ? x % y : x;
        case 11:
            return std::min(x, y);
        case 12:
            return std::max(x, y);
        case 13:
            return std::abs(x - y);
        default:
            // Reached with mode 14 in the tests. The comparison chooses a constant for each
            // channel separately, and equal values take the second one.
            return static_cast<int32_t>(y < x ? channelOf(first, c) : channelOf(second, c));
        }
    }
    // With -10 this stores 0 when clamping and 246 when wrapping.
    uint32_t store(int32_t v) const { return clamp ? clampToByte(v) : static_cast<uint32_t>(v) & 255; }

    // Blends layer pixel b onto base pixel a. Where a mode sets the weights, it does so before the
    // calls to f, since f in colour mode 0 reads them; moving those lines would blend with the
    // previous pixel's weights.
    uint32_t pixel(uint32_t a, uint32_t b) {
        const int32_t aa = alphaOf(a), ba = alphaOf(b);
        int32_t o[4];
        auto ch = [](uint32_t p, int c) { return static_cast<int32_t>(channelOf(p, c)); };
        switch (alphaMode) {
        case 0:
            // Two transparent pixels give 255 - 65025 / 256 = 1, so wr cannot become zero under
            // this formula.
            wr = 255 - (255 - ba) * (255 - aa) / 256;
            wl = ba;
            // The two shares are shifted down separately and then added. With ba = 128 and both
            // values 255 that is 127 + 126 = 253, while one shift of the sum would give 254.
            for (int c = 0; c < 3; ++c)
                o[c] = (ba * f(ch(a, c), ch(b, c), c) >> 8) + ((255 - ba) * ch(a, c) >> 8);
            o[3] = wr;
            break;
        case 1:
            for (int c = 0; c < 3; ++c)
                o[c] = ch(a, c);
            // Reads the weights left by an earlier pixel, layer or update when the colour mode is
            // 0. The colour of the base passes through unchanged.
            o[3] = f(aa, ba, 3);
            break;
        case 2:
            wr = 255 - (255 - ba) * (255 - aa) / 256;
            wl = ba;
            // The alpha function runs on the first wr and then replaces it, so the colours below
            // see the new value. It is kept unclamped: subtracting alpha 200 from 10 leaves wr =
            // -190, although the stored byte is 0 or 66.
            wr = f(aa, ba, 3);
            for (int c = 0; c < 3; ++c)
                o[c] = f(ch(a, c), ch(b, c), c);
            o[3] = wr;
            break;
        case 3:
            // Two opaque pixels give 255 x 255 >> 8 = 254, so this mode does not return full
            // alpha.
            wr = aa * ba >> 8;
            wl = ba;
            for (int c = 0; c < 3; ++c)
                o[c] = f(ch(a, c), ch(b, c), c);
            o[3] = wr;
            break;
        case 4:
            wr = aa;
            wl = ba;
            for (int c = 0; c < 3; ++c)
                o[c] = (ba * f(ch(a, c), ch(b, c), c) >> 8) + ((255 - ba) * ch(a, c) >> 8);
            o[3] = aa;
            break;
        case 5:
            // Equal weights make beta 255, so colour mode 0 returns the layer channel. If ba is 0,
            // beta is 0 and the base channel stays.
            wr = ba;
            wl = ba;
            for (int c = 0; c < 3; ++c)
                o[c] = f(ch(a, c), ch(b, c), c);
            o[3] = ba;
            break;
        default:
            for (int c = 0; c < 3; ++c)
                o[c] = ch(a, c);
            // Channel 0 of the layer acts as a mask. The division by 255 lets a mask value of 255
            // keep the base alpha exactly.
            o[3] = aa * ch(b, 0) / 255;
        }
        return store(o[0]) | store(o[1]) << 8 | store(o[2]) << 16 | store(o[3]) << 24;
    }

    // Centres the layer on the base, shifts it by the offset and blends the overlap in place. The
    // clamp allows positions from fully off the left or top edge to one remaining column or row.
    // With offset (7, -5), a 300 x 90 layer on a 256 x 160 base starts at x = -22 + 7 = -15 and y
    // = 35 - 5 = 30.
    void layer(Bitmap& base, const Bitmap& layer, int32_t ox, int32_t oy) {
        int32_t x0 = std::clamp((base.width() - layer.width()) / 2 + ox, -layer.width(), base.width() - 1);
        int32_t y0 =
            std::clamp((base.height() - layer.height()) / 2 + oy, -layer.height(), base.height() - 1);
        // Row by row, left to right: the order decides which weights a pixel inherits and which
        // ones remain at the end.
        for (int32_t y = 0; y < base.height(); ++y)
            for (int32_t x = 0; x < base.width(); ++x) {
                const int32_t lx = x - x0, ly = y - y0;
                // Base pixels outside the layer skip the blend altogether, so they leave the
                // weights untouched too.
                if (lx < 0 || ly < 0 || lx >= layer.width() || ly >= layer.height()) continue;
                base.at(x, y) = pixel(base.at(x, y), layer.at(lx, ly));
            }
    }
};

// The two constants must equal first and second as set on ReferenceMerge, or mode 14 will not
// match.
void setupMerge(Merge& m, int32_t cm, int32_t am, bool clamp, std::array<int32_t, 2> offset = {0, 0}) {
    m.colorMode.setValue(cm);
    m.alphaMode.setValue(am);
    m.clamp.setValue(clamp ? 1 : 0);
    m.firstConstant.setComponents(rgba(11, 22, 33, 44));
    m.secondConstant.setComponents(rgba(200, 210, 220, 230));
    m.offset.setComponents(offset);
}

} // namespace

TEST(Merge, OneInputIsACopy) {
    FixedBitmap a(patternBitmap(40, 30));
    Merge m(512, 512);
    m.addInput(&a);
    // Mode 5 adds, so blending the lone input with anything but zero would show. The checksum also
    // covers the size, which has to be 40 x 30 despite the 512 x 512 constructor arguments.
    setupMerge(m, 5, 0, false);
    m.update();
    EXPECT_EQ(checksum(m.getBitmap()), checksum(a.pixels()));
}

TEST(Merge, NoInputIsOpaqueBlack) {
    Merge m(512, 512);
    m.update();
    EXPECT_EQ(m.getBitmap().at(100, 100), kOpaqueBlack);
}

TEST(Merge, EveryColourAndAlphaFunctionMatchesThePixelOrderRule) {
    // Large enough for the rows to be split across threads.
    const Bitmap base = patternBitmap(256, 160, 3);
    const Bitmap layer1 = patternBitmap(200, 150, 4);
    const Bitmap layer2 = patternBitmap(300, 90, 5);
    for (int32_t cm = 0; cm < 15; ++cm)
        for (int32_t am = 0; am < 7; ++am)
            for (bool clamp : {false, true}) {
                // New operators for each combination, so weights from one round cannot leak into
                // the next; the model below starts with both weights at 0 as well.
                FixedBitmap a(base), b(layer1), c(layer2);
                Merge m(512, 512);
                m.addInput(&a);
                m.addInput(&b);
                m.addInput(&c);
                setupMerge(m, cm, am, clamp, {7, -5});
                m.update();
                ReferenceMerge ref;
                ref.colorMode = cm;
                ref.alphaMode = am;
                ref.clamp = clamp;
                ref.first = rgba(11, 22, 33, 44);
                ref.second = rgba(200, 210, 220, 230);
                Bitmap want;
                want.copyFrom(base);
                // The same model object takes both layers, so the second layer starts with the
                // weights of the first one's last pixel.
                ref.layer(want, layer1, 7, -5);
                ref.layer(want, layer2, 7, -5);
                ASSERT_EQ(checksum(m.getBitmap()), checksum(want))
                    << "colour " << cm << " alpha " << am << " clamp " << clamp;
                // Matching pixels are not enough: the final weights must be those of the last
                // blended pixel in row order, however the work was divided.
                EXPECT_EQ(m.weights().result, ref.wr) << cm << " " << am;
                EXPECT_EQ(m.weights().layer, ref.wl) << cm << " " << am;
            }
}

TEST(Merge, WeightsCarryIntoAlphaRuleOne) {
    // First update with rule 0 leaves the last pixel's weights; rule 1 with
    // the normal function then reads them.
    Bitmap base(2, 1), layer(2, 1);
    base.at(0, 0) = rgba(10, 10, 10, 100);
    base.at(1, 0) = rgba(10, 10, 10, 200);
    layer.at(0, 0) = rgba(90, 90, 90, 50);
    layer.at(1, 0) = rgba(90, 90, 90, 150);
    FixedBitmap a(base), b(layer);
    Merge m(512, 512);
    m.addInput(&a);
    m.addInput(&b);
    setupMerge(m, 0, 0, true);
    m.update();
    // Last pixel: Wr = 255 - 105 x 55 / 256 = 233, Wl = 150.
    EXPECT_EQ(m.weights().result, 233);
    EXPECT_EQ(m.weights().layer, 150);
    m.alphaMode.setValue(1);
    m.update();
    // Alpha = f(a.A, b.A) with beta = 150 x 255 / 233 = 164:
    // (255 - 164) x 100 / 255 + 164 x 50 x 255 / 65025 = 35 + 32.
    EXPECT_EQ(m.getBitmap().at(0, 0), rgba(10, 10, 10, 67));
    // Rule 1 reads the weights but does not write them, so the value from the first update is
    // still there.
    EXPECT_EQ(m.weights().result, 233);
}

TEST(Merge, OutOfTableModesKeepTheLastFunction) {
    Bitmap base(1, 1), layer(1, 1);
    base.at(0, 0) = rgba(100, 100, 100, 255);
    layer.at(0, 0) = rgba(50, 50, 50, 255);
    FixedBitmap a(base), b(layer);
    Merge m(512, 512);
    m.addInput(&a);
    m.addInput(&b);
    setupMerge(m, 6, 5, false); // subtract, alpha from the layer
    m.update();
    EXPECT_EQ(m.getBitmap().at(0, 0), rgba(50, 50, 50, 255));
    // The tables end at 14 and 6. The earlier subtraction stays in force: 100 - 50 = 50.
    // ReferenceMerge does not model this, since its default cases stand for modes 14 and 6.
    m.colorMode.setValue(15);
    m.alphaMode.setValue(-1);
    m.update();
    EXPECT_EQ(m.getBitmap().at(0, 0), rgba(50, 50, 50, 255));
}

TEST(Merge, LargerLayerIsCroppedCentred) {
    Bitmap base(4, 4), layer = patternBitmap(8, 6, 9);
    base.fill(rgba(0, 0, 0, 255));
    FixedBitmap a(base), b(layer);
    Merge m(512, 512);
    m.addInput(&a);
    m.addInput(&b);
    setupMerge(m, 0, 5, true); // normal colour, result alpha = layer alpha
    m.update();
    // x0 = (4 - 8) / 2 = -2, y0 = (4 - 6) / 2 = -1: base (0, 0) shows layer (2, 1).
    const uint32_t l = layer.at(2, 1);
    // Rule 5 makes both weights equal to the layer alpha, so beta is 255, or 0 for a transparent
    // layer pixel. The expected red is then the layer's red, or the base's 0.
    const int32_t beta = alphaOf(l) == 0 ? 0 : alphaOf(l) * 255 / alphaOf(l);
    const uint32_t r =
        static_cast<uint32_t>((255 - beta) * 0 / 255 + beta * static_cast<int32_t>(redOf(l)) * 255 / 65025);
    EXPECT_EQ(redOf(m.getBitmap().at(0, 0)), r);
    EXPECT_EQ(alphaOf(m.getBitmap().at(0, 0)), alphaOf(l));
}

TEST(Merge, SubtractWrapsOrClamps) {
    Bitmap base(1, 1), layer(1, 1);
    base.at(0, 0) = rgba(10, 200, 0, 255);
    layer.at(0, 0) = rgba(20, 100, 0, 255);
    FixedBitmap a(base), b(layer);
    Merge m(512, 512);
    m.addInput(&a);
    m.addInput(&b);
    setupMerge(m, 6, 3, false);
    m.update();
    // 10 - 20 = -10 wraps to 246, and rule 3 turns two opaque alphas into 254.
    EXPECT_EQ(m.getBitmap().at(0, 0), rgba(246, 100, 0, 254));
    m.clamp.setValue(1);
    m.update();
    EXPECT_EQ(m.getBitmap().at(0, 0), rgba(0, 100, 0, 254));
}

// --- Transform2D ---

namespace {
// Translation and centre count in 256ths of the image size, so 64 on a width of 64 is 16 pixels. A
// zoom of 256 is neutral, and 255 rotation steps make a full turn.
Bitmap runTransform(const Bitmap& in, std::array<int32_t, 2> t, int32_t rot, std::array<int32_t, 2> zoom,
                    std::array<int32_t, 2> centre) {
    FixedBitmap source(in);
    Transform2D op(Vector2Int{512, 512});
    op.addInput(&source);
    op.translation.setComponents(t);
    op.rotation.setValue(rot);
    op.zoom.setComponents(zoom);
    op.center.setComponents(centre);
    op.update();
    Bitmap out;
    out.copyFrom(op.getBitmap());
    return out;
}
} // namespace

TEST(Transform2D, IdentityCopiesPowerOfTwoSizes) {
    for (auto [w, h] : {std::pair{64, 32}, {256, 256}, {1, 8}}) {
        const Bitmap in = patternBitmap(w, h);
        EXPECT_EQ(checksum(runTransform(in, {0, 0}, 0, {256, 256}, {128, 128})), checksum(in))
            << w << "x" << h;
        // Without rotation or zoom the centre must cancel out, so moving it to the corner changes
        // nothing.
        EXPECT_EQ(checksum(runTransform(in, {0, 0}, 0, {256, 256}, {0, 0})), checksum(in)) << w << "x" << h;
    }
}

TEST(Transform2D, TranslationWrapsAround) {
    const Bitmap in = patternBitmap(64, 32);
    const Bitmap out = runTransform(in, {64, 128}, 0, {256, 256}, {0, 0}); // by (16, 16)
    EXPECT_EQ(out.at(0, 0), in.at(16, 16));
    // Both coordinates run over the edge: 76 & 63 = 12 and 36 & 31 = 4.
    EXPECT_EQ(out.at(60, 20), in.at((60 + 16) & 63, (20 + 16) & 31));
}

TEST(Transform2D, QuarterTurnAndZoomByHand) {
    const Bitmap in = patternBitmap(32, 32);
    // Zoom 0: factor 32; rotation 64 of 255: angle 1.5771, not exactly a quarter.
    const Bitmap out = runTransform(in, {0, 0}, 64, {0, 512}, {128, 128});
    // The mix of float and double steps is part of the expected result. Computing it all in one
    // type could move the sample position in its last bits.
    const float angle = static_cast<float>(64 * 2.0 * static_cast<double>(3.1416f) / 255.0);
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const int32_t x = 20, y = 9, u = x - 16, v = y - 16;
    const float ru = static_cast<float>(u * static_cast<double>(c) - v * static_cast<double>(s));
    const float rv = static_cast<float>(u * static_cast<double>(s) + v * static_cast<double>(c));
    // Positions are 16.16 fixed point around the centre 16. Here u = 4 and v = -7, so U is about
    // 239.2, which wraps to column 15, and V is about 16.1, which is row 16.
    int32_t U = 16 * 65536 + static_cast<int32_t>(65536.0 * ru * 32.0);
    int32_t V = 16 * 65536 + static_cast<int32_t>(65536.0 * rv * (1.0 / 32.0));
    if (U < 0) U += 32 * 65536;
    if (V < 0) V += 32 * 65536;
    // The mask keeps five integer bits and sixteen fraction bits. It acts as a modulo because 32
    // is a power of two.
    U &= 32 * 65536 - 1;
    V &= 32 * 65536 - 1;
    const int32_t ix = U >> 16, iy = V >> 16;
    uint32_t fx = U & 0xFFFF, fy = V & 0xFFFF;
    // In the last column or row the fraction is dropped, so the edge is not mixed with the pixel
    // on the opposite side, even though the neighbour index wraps there.
    if (ix == 31) fx = 0;
    if (iy == 31) fy = 0;
    const uint32_t want = bilinear(in.at(ix, iy), in.at((ix + 1) & 31, iy), in.at(ix, (iy + 1) & 31),
                                   in.at((ix + 1) & 31, (iy + 1) & 31), fx, fy);
    EXPECT_EQ(out.at(x, y), want);
}

TEST(Transform2D, NonPowerOfTwoSizesStayInside) {
    // For 30 and 17 a mask of size - 1 is no modulo, and these settings push sample positions well
    // outside the image.
    const Bitmap in = patternBitmap(30, 17);
    const Bitmap out = runTransform(in, {-300, 77}, 37, {100, 400}, {13, 250});
    EXPECT_EQ(out.width(), 30);
    EXPECT_EQ(out.height(), 17);
}

TEST(Transform2D, BilinearMatchesChannelByChannelRule) {
    uint32_t s = 99;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    for (int i = 0; i < 200000; ++i) {
        const uint32_t p[4] = {next(), next(), next(), next()};
        // Every 11th round uses the largest fraction and every 7th uses zero; both meet when i is
        // a multiple of 77.
        const uint32_t fx = i % 11 == 0 ? 65535 : next() >> 16, fy = (i % 7 == 0) ? 0 : next() >> 16;
        uint32_t want = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t a = channelOf(p[0], c), b = channelOf(p[1], c), d = channelOf(p[2], c),
                           e = channelOf(p[3], c);
            // Horizontal first, then vertical, truncating after each pass. The sums stay at or
            // below 255 x 65536, so 32 bits are enough.
            const uint32_t top = (a * (65536 - fx) + b * fx) >> 16,
                           bottom = (d * (65536 - fx) + e * fx) >> 16;
            want |= ((top * (65536 - fy) + bottom * fy) >> 16) << (8 * c);
        }
        ASSERT_EQ(bilinear(p[0], p[1], p[2], p[3], fx, fy), want) << i;
        // The paired variant has to agree bit for bit, not just closely.
        ASSERT_EQ(bilinearPaired(p[0], p[1], p[2], p[3], fx, fy), want) << i;
    }
}

TEST(Transform2D, BilinearHalfWay) {
    // 255 x 32768 >> 16 is 127: the half is cut off, not rounded up.
    EXPECT_EQ(bilinear(rgba(0, 0, 0, 0), rgba(200, 100, 0, 255), rgba(0, 0, 0, 0), rgba(200, 100, 0, 255),
                       32768, 0),
              rgba(100, 50, 0, 127));
}

// --- ImageSize ---

namespace {
// Passes the size and filter as a record: width, height, one byte, filter. The record's size
// replaces the constructor's, so reading must come before update.
Bitmap runImageSize(const Bitmap& in, int32_t w, int32_t h, int32_t filter) {
    test::ByteBuilder b;
    b.i32(w).i32(h).u8(0).i32(filter);
    ByteReader r(b.span());
    FixedBitmap source(in);
    ImageSize op(512, 512);
    op.readParameters(r);
    op.addInput(&source);
    op.invalidate();
    op.update();
    Bitmap out;
    out.copyFrom(op.getBitmap());
    return out;
}
} // namespace

TEST(ImageSize, NearestDoublesEveryPixel) {
    const Bitmap in = patternBitmap(256, 256);
    // The step is 256 x 65536 / 512 = 32768, half a pixel, so x maps to x / 2.
    const Bitmap out = runImageSize(in, 512, 512, 0);
    ASSERT_EQ(out.width(), 512);
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512; ++x)
            ASSERT_EQ(out.at(x, y), in.at(x / 2, y / 2)) << x << "," << y;
}

TEST(ImageSize, BilinearClampsAtTheLastColumn) {
    Bitmap in(2, 1);
    in.at(0, 0) = rgba(0, 0, 0, 0);
    in.at(1, 0) = rgba(200, 200, 200, 200);
    const Bitmap out = runImageSize(in, 4, 1, 1);
    // Steps of 2 x 65536 / 4 = 0.5: 0, 0.5, 1, 1.5 (the right neighbour of 1 is 1).
    EXPECT_EQ(out.at(0, 0), rgba(0, 0, 0, 0));
    EXPECT_EQ(out.at(1, 0), rgba(100, 100, 100, 100));
    EXPECT_EQ(out.at(2, 0), rgba(200, 200, 200, 200));
    EXPECT_EQ(out.at(3, 0), rgba(200, 200, 200, 200));
}

TEST(ImageSize, ShrinkAndOtherFilters) {
    const Bitmap in = patternBitmap(30, 20);
    const Bitmap out = runImageSize(in, 7, 3, 0);
    // The step is truncated before it is multiplied: 1966080 / 7 = 280868, times 6 and shifted is
    // 25. The row is 2 x 436906 >> 16 = 13.
    EXPECT_EQ(out.at(6, 2), in.at(6 * (30 * 65536 / 7) >> 16, 2 * (20 * 65536 / 3) >> 16));
    // Filter 2 writes nothing: the fresh 5 x 5 bitmap stays opaque black.
    EXPECT_EQ(runImageSize(in, 5, 5, 2).at(2, 2), kOpaqueBlack);
    // An empty input is treated like a missing one.
    EXPECT_EQ(runImageSize(Bitmap(), 5, 5, 0).at(2, 2), kOpaqueBlack);
}

// --- CanvasSize ---

namespace {
// The last four raw bytes are the fill colour in the order red, green, blue, alpha.
Bitmap runCanvasSize(const Bitmap& in, int32_t w, int32_t h, int32_t ph, int32_t pv, int32_t tile) {
    test::ByteBuilder b;
    b.i32(w).i32(h).u8(0).i32(ph).u8(0).i32(pv).u8(0).i32(tile).u8(0).raw({9, 8, 7, 6});
    ByteReader r(b.span());
    CanvasSize op(512, 512);
    op.readParameters(r);
    FixedBitmap source(in);
    op.addInput(&source);
    op.update();
    Bitmap out;
    out.copyFrom(op.getBitmap());
    return out;
}
} // namespace

TEST(CanvasSize, SmallImagePlacements) {
    const Bitmap in = patternBitmap(4, 2);
    const uint32_t fill = rgba(9, 8, 7, 6);
    // Placement 0: right and bottom.
    Bitmap out = runCanvasSize(in, 10, 6, 0, 0, 0);
    // The image starts at 10 - 4 = 6 and 6 - 2 = 4, so (5, 4) below is the last filled column
    // before it.
    EXPECT_EQ(out.at(6, 4), in.at(0, 0));
    EXPECT_EQ(out.at(9, 5), in.at(3, 1));
    EXPECT_EQ(out.at(5, 4), fill);
    // Placement 1: centred; 2: left and top.
    out = runCanvasSize(in, 10, 6, 1, 2, 0);
    EXPECT_EQ(out.at(3, 0), in.at(0, 0));
    EXPECT_EQ(out.at(2, 0), fill);
    // Other placements: top left.
    out = runCanvasSize(in, 10, 6, 7, -1, 0);
    EXPECT_EQ(out.at(0, 0), in.at(0, 0));
}

TEST(CanvasSize, LargeImageIsCroppedByPlacement) {
    const Bitmap in = patternBitmap(10, 8);
    Bitmap out = runCanvasSize(in, 4, 4, 0, 1, 0);
    // When the image is larger than the canvas, placement selects the part that is kept: 0 starts
    // at column 0, 1 at row (8 - 4) / 2 = 2, and 2 at column 10 - 4 = 6 and row 8 - 4 = 4.
    EXPECT_EQ(out.at(0, 0), in.at(0, 2));
    out = runCanvasSize(in, 4, 4, 2, 2, 0);
    EXPECT_EQ(out.at(0, 0), in.at(6, 4));
    EXPECT_EQ(out.at(3, 3), in.at(9, 7));
}

TEST(CanvasSize, Tiles) {
    const Bitmap in = patternBitmap(4, 4);
    Bitmap out = runCanvasSize(in, 16, 8, 0, 1, 1);
    // Column 5 lies in the second tile: 5 mod 4 = 1.
    EXPECT_EQ(out.at(5, 0), in.at(1, 2));    // oy = 4 / 2 = 2
    out = runCanvasSize(in, 10, 6, 2, 2, 1); // ox = 10 mod 4 = 2, oy = 6 mod 4 = 2
    EXPECT_EQ(out.at(0, 0), in.at(2, 2));
    // An input wider than the canvas writes nothing: opaque black stays.
    out = runCanvasSize(patternBitmap(32, 2), 16, 8, 0, 0, 1);
    EXPECT_EQ(out.at(3, 3), kOpaqueBlack);
}

TEST(CanvasSize, SizeComesFromTheRecord) {
    const Bitmap out = runCanvasSize(patternBitmap(4, 4), 33, 17, 0, 0, 0);
    EXPECT_EQ(out.width(), 33);
    EXPECT_EQ(out.height(), 17);
}
