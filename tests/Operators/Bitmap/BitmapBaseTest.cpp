/*
 * Pins down the ground the bitmap operators stand on: pixel storage and its resize rules, the
 * integer arithmetic for levels, blending and coordinates, and how an operator settles its size.
 * Operators take their size from their input, on invalidate as well as on update, while Canvas
 * keeps the one read from its record. Expected values are mostly worked out by hand, and fast
 * versions are compared with plain ones over wide ranges, since a rounding difference of one would
 * change pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BitmapTestSupport.h"
#include "ByteBuilder.h"
#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Bitmap/BitmapOperator.h"
#include "Operators/Bitmap/Blur.h"
#include "Operators/Bitmap/Canvas.h"
#include "Operators/Bitmap/PixelMath.h"
#include "core/ByteReader.h"

using namespace lantern;
using namespace lantern::test;

TEST(Bitmap, CreatedTransparentBlack) {
    Bitmap b(3, 2);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 2);
    ASSERT_EQ(b.pixelCount(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(b.pixels()[i], 0u);
}

TEST(Bitmap, PixelBytesAreRedGreenBlueAlpha) {
    Bitmap b(1, 1);
    b.at(0, 0) = rgba(1, 2, 3, 4);
    EXPECT_EQ(b.bytes()[0], 1);
    EXPECT_EQ(b.bytes()[1], 2);
    EXPECT_EQ(b.bytes()[2], 3);
    EXPECT_EQ(b.bytes()[3], 4);
    // The same pixel read as one 32-bit number: red is the lowest byte and alpha the highest,
    // which matches the byte order above on a little-endian machine.
    EXPECT_EQ(b.at(0, 0), 0x04030201u);
}

TEST(Bitmap, ResizeToSameSizeKeepsPixelsOtherSizeIsOpaqueBlack) {
    Bitmap b(2, 2);
    b.at(1, 1) = 0x12345678u;
    b.resize(2, 2);
    EXPECT_EQ(b.at(1, 1), 0x12345678u);
    // Still four pixels, but with other sides: the dimensions decide whether the contents survive,
    // not the pixel count. New contents are opaque black, unlike the transparent black of a new
    // bitmap.
    b.resize(4, 1);
    ASSERT_EQ(b.pixelCount(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(b.pixels()[i], kOpaqueBlack);
}

TEST(Bitmap, NonPositiveSizesHaveNoPixels) {
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {-2, -2}}) {
        Bitmap b(w, h);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(b.width(), 0);
        // Gives the bitmap pixels first, so that the next resize has something to drop. One
        // non-positive side is enough to make both sides 0.
        b.resize(8, 8);
        b.resize(w, h);
        EXPECT_TRUE(b.empty()) << w << " x " << h;
        EXPECT_EQ(b.height(), 0);
    }
}

TEST(Bitmap, CopyTakesSizeAndPixels) {
    Bitmap a = patternBitmap(5, 3);
    Bitmap b(1, 1);
    b.copyFrom(a);
    EXPECT_EQ(checksum(a), checksum(b));
}

// The constructor's size holds only until the first update, which without an input goes to 512 x
// 512.
TEST(BitmapOperator, WithoutInputIsDefaultSizeOpaqueBlack) {
    BitmapOperator op(16, 16);
    EXPECT_EQ(op.getBitmap().width(), 16);
    op.update();
    EXPECT_EQ(op.getBitmap().width(), 512);
    EXPECT_EQ(op.getBitmap().height(), 512);
    EXPECT_EQ(op.getBitmap().at(511, 511), kOpaqueBlack);
    EXPECT_FALSE(op.isDirty());
}

TEST(BitmapOperator, FilterTakesInputSizeOnUpdateAndOnInvalidate) {
    FixedBitmap source(256, 128);
    Blur blur(kSmallBitmapSize.x, kSmallBitmapSize.y);
    blur.addInput(&source);
    blur.update();
    EXPECT_EQ(blur.getBitmap().width(), 256);
    EXPECT_EQ(blur.getBitmap().height(), 128);
    // Changes the source behind the operator's back; the blur learns of it only through the
    // invalidate() that follows.
    source.pixels().resize(64, 32);
    source.invalidate();
    // Right after invalidate, before any update.
    EXPECT_TRUE(blur.isDirty());
    EXPECT_EQ(blur.getBitmap().width(), 64);
    EXPECT_EQ(blur.getBitmap().height(), 32);
}

TEST(BitmapOperator, CleanUpdateDoesNothingDirtyInputIsUpdated) {
    FixedBitmap source(4, 4);
    BitmapOperator op(4, 4);
    op.addInput(&source);
    op.update();
    EXPECT_EQ(source.updates, 0); // the base update only sizes
    // A mark set by hand: it would be lost if the second update touched the pixels.
    op.getBitmap().at(0, 0) = 7;
    op.update();
    EXPECT_EQ(op.getBitmap().at(0, 0), 7u);
}

TEST(LevelTable, ByteOf128IsIdentity) {
    LevelTable t;
    buildLevelTable({128, 128, 128, 128}, t);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t.t[c][i], i) << c << " " << i;
}

TEST(LevelTable, ByteOf255DarkensHard) {
    LevelTable t;
    // One byte per channel table. Up to 128 the exponent is byte / 128, above that (byte / 128)^(4
    // x byte / 128); both give 1 at 128. Results are cut, not rounded, and can reach 256, so an
    // entry does not fit in a byte.
    buildLevelTable({255, 0, 64, 192}, t);
    // Exponent (255/128)^(4 x 255/128) = 242.8...: even the middle is 0.
    EXPECT_EQ(t.t[0][128], 0);
    EXPECT_EQ(t.t[0][255], 98); // (255/256)^242.8 x 256 = 98.97
    // Byte 0: exponent 0, every entry 256.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t.t[1][i], 256);
    // Byte 64: square root.
    EXPECT_EQ(t.t[2][64], 128);
    // The square root of 1/256 is 1/16, and 1/16 x 256 = 16.
    EXPECT_EQ(t.t[2][1], 16);
    // Byte 192: exponent 1.5^6 = 11.39.
    EXPECT_EQ(t.t[3][128], 0); // 0.5^11.39 x 256 = 0.1
    EXPECT_EQ(t.t[3][255], 244);
}

TEST(BlendOver, TransparentColourKeepsBackgroundColour) {
    const uint32_t q = rgba(10, 200, 30, 77);
    for (int32_t d : {255, 256}) {
        uint32_t r = blendOver(rgba(250, 1, 2, 0), q, d);
        EXPECT_EQ(r & 0xFFFFFF, q & 0xFFFFFF) << d;
    }
    // Alpha is 255 - 255 x (255 - Qa) / D: Qa itself for 255, not for 256.
    EXPECT_EQ(alphaOf(blendOver(rgba(1, 2, 3, 0), q, 255)), 77u);
    // For 256: 255 x 178 / 256 is cut to 177, and 255 - 177 = 78. In the same way alpha 0 becomes
    // 1, so even a fully transparent blend raises alpha with this divisor.
    EXPECT_EQ(alphaOf(blendOver(rgba(1, 2, 3, 0), q, 256)), 78u);
    EXPECT_EQ(alphaOf(blendOver(rgba(1, 2, 3, 0), 0u, 256)), 1u);
    EXPECT_EQ(alphaOf(blendOver(rgba(1, 2, 3, 0), 0u, 255)), 0u);
}

// With alpha 255 the product of the inverse alphas is 0, so the divisor no longer matters and
// nothing of the background is left.
TEST(BlendOver, OpaqueColourReplaces) {
    for (int32_t d : {255, 256})
        for (uint32_t q : {0u, rgba(9, 9, 9, 9), rgba(255, 255, 255, 255)})
            EXPECT_EQ(blendOver(rgba(12, 34, 56, 255), q, d), rgba(12, 34, 56, 255));
}

// The other channels follow the same weights: green is 255 x 85 / 255 = 85, blue is 255 x 170 /
// 255 = 170.
TEST(BlendOver, HalfOverHalfByHand) {
    // P alpha 128 over Q alpha 128, D 256: t = 127 x 127 >> 8 = 63, A = 192,
    // k = 128 x 255 / 192 = 170; R = 200 x 255 x 170 / 65025 + 100 x 85 / 255 = 133 + 33.
    EXPECT_EQ(blendOver(rgba(200, 0, 255, 128), rgba(100, 255, 0, 128), 256), rgba(166, 85, 170, 192));
    // D 255: t = 16129 / 255 = 63, the same here.
    EXPECT_EQ(blendOver(rgba(200, 0, 255, 128), rgba(100, 255, 0, 128), 255), rgba(166, 85, 170, 192));
}

TEST(BlendOver, TableMatchesFunctionForEveryAlphaPair) {
    for (int32_t d : {255, 256})
        for (uint32_t pa = 0; pa < 256; pa += 3) {
            const uint32_t p = rgba(pa * 7 & 255, 255 - pa, pa / 2, pa);
            // The table is fixed to one colour and divisor and then applied to many backgrounds.
            // Colour alphas go in steps of three, which still includes 0 and 255; background
            // alphas are all covered.
            BlendOverTable table(p, d);
            for (uint32_t qa = 0; qa < 256; ++qa) {
                const uint32_t q = rgba(qa, 255 - qa, (qa * 13) & 255, qa);
                ASSERT_EQ(table.apply(q), blendOver(p, q, d)) << pa << " " << qa << " " << d;
            }
        }
}

// 65025 is 255 x 255, the largest product of two bytes. A divisor of 0 is outside the range.
TEST(PixelMath, SmallDivisionIsExactOverItsRange) {
    for (uint32_t d = 1; d < 256; ++d)
        for (uint32_t x = 0; x <= 65025; ++x)
            ASSERT_EQ(divideSmall(x, d), x / d) << x << " / " << d;
}

TEST(PixelMath, TruncationOfValuesWithoutAnInt) {
    EXPECT_EQ(truncToInt(-2.7), -2);
    EXPECT_EQ(truncToInt(2.7), 2);
    EXPECT_EQ(truncToInt(std::nan("")), INT32_MIN);
    // Too large a value also gives INT32_MIN, so an overflow upwards comes out negative.
    EXPECT_EQ(truncToInt(1e300), INT32_MIN);
    EXPECT_EQ(truncToInt(-1e300), INT32_MIN);
    // Above INT32_MAX, yet it fits once the fraction is cut.
    EXPECT_EQ(truncToInt(2147483647.5), 2147483647);
    // The value counts in 256ths of the size: 255 x 512 / 256 = 510. For -1 and 100 the result is
    // -0.39, cut to 0.
    EXPECT_EQ(toPixels(255, 512), 510);
    EXPECT_EQ(toPixels(-1, 512), -2);
    EXPECT_EQ(toPixels(-1, 100), 0); // truncates toward zero
}

TEST(Canvas, RecordSizeStaysWhateverTheInputs) {
    test::ByteBuilder b;
    b.i32(128).i32(64).u8(0).raw({1, 2, 3, 4});
    ByteReader r(b.span());
    Canvas canvas(512, 512);
    canvas.readParameters(r);
    // The record is read to its end: 4 + 4 + 1 + 4 = 13 bytes.
    EXPECT_EQ(r.offset(), b.size());
    FixedBitmap source(32, 32);
    canvas.addInput(&source);
    // This is where an operator that follows its input would shrink to 32 x 32.
    canvas.invalidate();
    EXPECT_EQ(canvas.getBitmap().width(), 128);
    canvas.update();
    EXPECT_EQ(canvas.getBitmap().width(), 128);
    EXPECT_EQ(canvas.getBitmap().height(), 64);
    EXPECT_EQ(canvas.getBitmap().at(127, 63), rgba(1, 2, 3, 4));
}

TEST(Canvas, OversizedRecordIsAFormatError) {
    test::ByteBuilder b;
    b.i32(16385).i32(4).u8(0).raw({1, 2, 3, 4});
    ByteReader r(b.span());
    Canvas canvas(512, 512);
    try {
        canvas.readParameters(r);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::BadCount);
        // The error points at the start of the width field, not at where reading stopped.
        EXPECT_EQ(e.offset(), 0);
    }
}

// Unlike an oversized record, a negative size is accepted when read, and the update has to cope
// with a bitmap without pixels.
TEST(Canvas, NegativeRecordSizeGivesAnEmptyBitmap) {
    test::ByteBuilder b;
    b.i32(-5).i32(-5).u8(0).raw({1, 2, 3, 4});
    ByteReader r(b.span());
    Canvas canvas(512, 512);
    canvas.readParameters(r);
    canvas.update();
    EXPECT_TRUE(canvas.getBitmap().empty());
}
