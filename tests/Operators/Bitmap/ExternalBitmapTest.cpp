/*
 * Checks how ExternalBitmap takes a PNG out of a record and how the PNG codec beneath it behaves.
 * recordAround wraps an image in foreign bytes, readRecord moves a reader to it and returns the
 * final cursor, and readFailure expects a FormatError and an unchanged bitmap. A new operator
 * holds a red 512 x 512 image, so red at that size means that no pixels were taken over. The
 * results of decodePng serve as the yardstick for which images are accepted and for what scanPng
 * reports.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include "BitmapTestSupport.h"
#include "Operators/Bitmap/ExternalBitmap.h"
#include "Operators/Bitmap/PngCodec.h"
#include "core/ByteReader.h"

using namespace lantern;
using namespace lantern::test;

namespace {

const uint32_t kRed = rgba(255, 0, 0, 255);

// A record as the reader sees it: some bytes before, the PNG, some after.
struct Record {
    std::vector<uint8_t> bytes;
    // start is the offset of the PNG in bytes, and with it the position at which a failing read
    // has to report its error.
    size_t start = 0, pngSize = 0;
};

// The foreign bytes are nonzero, 1 to 5 in front and 0xAA to 0xAC behind, and the cursor must stop
// before the latter. The prefix length of 5 is also the error offset expected by the damaged-image
// test.
Record recordAround(const std::vector<uint8_t>& png) {
    Record r;
    r.start = 5;
    r.pngSize = png.size();
    r.bytes.resize(r.start + png.size() + 3);
    for (size_t i = 0; i < r.start; ++i)
        r.bytes[i] = static_cast<uint8_t>(i + 1);
    std::copy(png.begin(), png.end(), r.bytes.begin() + r.start);
    for (size_t i = 0; i < 3; ++i)
        r.bytes[r.start + png.size() + i] = static_cast<uint8_t>(0xAA + i);
    return r;
}

// Reads the record into op; returns the cursor after it.
size_t readRecord(ExternalBitmap& op, const Record& r) {
    ByteReader reader(r.bytes);
    // Skips the prefix so that the image does not begin at offset 0; an error offset counted from
    // the image instead of the record would then stand out.
    reader.readBytes(r.start, "prefix");
    op.readParameters(reader);
    return reader.offset();
}

// Reads a record that has to fail and returns the error for further checks. The bitmap is
// inspected inside the handler, while op still exists, to prove that a failed read leaves the old
// image whole.
FormatError readFailure(const std::vector<uint8_t>& png) {
    const Record r = recordAround(png);
    ExternalBitmap op;
    try {
        readRecord(op, r);
    } catch (const FormatError& e) {
        EXPECT_EQ(op.getBitmap().width(), 512);
        EXPECT_EQ(op.getBitmap().at(0, 0), kRed);
        return e;
    }
    // A function that returns a value cannot use the fatal assertions, so the failure is only
    // recorded. The Io code returned next then fails the callers' comparison with BadImage as
    // well.
    ADD_FAILURE() << "no error";
    return FormatError(ErrorCode::Io, -1, "");
}

} // namespace

TEST(ExternalBitmap, StartsRed512) {
    ExternalBitmap op;
    EXPECT_EQ(op.typeId(), 46);
    EXPECT_EQ(op.getBitmap().width(), 512);
    EXPECT_EQ(op.getBitmap().height(), 512);
    EXPECT_EQ(op.getBitmap().at(511, 0), kRed);
}

TEST(ExternalBitmap, RgbImageGetsOpaqueAlphaAndTheCursorEndsAfterIt) {
    const auto png = readBytes(testData() / "png/rgb64x32.png");
    ASSERT_FALSE(png.empty());
    const Record r = recordAround(png);
    ExternalBitmap op;
    EXPECT_EQ(readRecord(op, r), r.start + r.pngSize);
    // b refers to the operator's own bitmap, so the checks after update see the current state and
    // not an earlier copy.
    const Bitmap& b = op.getBitmap();
    ASSERT_EQ(b.width(), 64);
    ASSERT_EQ(b.height(), 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(b.at(x, y), rgba(4 * x, 8 * y, (7 * x + 3 * y) & 255, 255)) << x << "," << y;
    // Neither invalidate nor update changes the decoded image.
    op.invalidate();
    op.update();
    EXPECT_EQ(b.width(), 64);
    EXPECT_EQ(b.at(1, 1), rgba(4, 8, 10, 255));
}

TEST(ExternalBitmap, RgbaImageIsCopiedAsIs) {
    const auto png = readBytes(testData() / "png/rgba3x2.png");
    const Record r = recordAround(png);
    ExternalBitmap op;
    EXPECT_EQ(readRecord(op, r), r.start + r.pngSize);
    const Bitmap& b = op.getBitmap();
    ASSERT_EQ(b.width(), 3);
    // The colour survives under alpha 0, so the pixels are not multiplied by their alpha.
    EXPECT_EQ(b.at(0, 0), rgba(10, 20, 30, 0));
    EXPECT_EQ(b.at(1, 0), rgba(40, 50, 60, 128));
    EXPECT_EQ(b.at(2, 1), rgba(9, 10, 11, 12));
}

TEST(ExternalBitmap, GreyImageKeepsTheRedBitmap) {
    const auto png = readBytes(testData() / "png/pngsuite/basn0g08.png");
    const Record r = recordAround(png);
    ExternalBitmap op;
    // An image of an unsupported colour type is no error: the read returns normally and the cursor
    // still passes the whole image, so the fields behind it stay readable.
    EXPECT_EQ(readRecord(op, r), r.start + r.pngSize);
    EXPECT_EQ(op.getBitmap().width(), 512);
    EXPECT_EQ(op.getBitmap().at(300, 300), kRed);
}

// Every PngSuite image: 8-bit RGB and RGBA accepted, everything else read
// through and left red; the cursor always ends exactly after the image.
TEST(ExternalBitmap, EveryPngSuiteImage) {
    const std::string dir = (testData() / "png/pngsuite").string();
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).ends_with(".png")) names.push_back(e->d_name);
    closedir(d);
    // Directory order is unspecified; sorting makes the first failure the same on every run.
    std::sort(names.begin(), names.end());
    // Without a minimum, an empty folder would let the loop below pass without testing anything.
    ASSERT_GE(names.size(), 40u);
    int accepted = 0;
    for (const auto& name : names) {
        const auto png = readBytes(dir + "/" + name);
        const Record r = recordAround(png);
        ExternalBitmap op;
        ASSERT_EQ(readRecord(op, r), r.start + r.pngSize) << name;
        Bitmap probe;
        const PngDecodeResult info = decodePng(png, probe);
        // In PNG, colour type 2 is RGB and 6 is RGBA. The rule is built from the decoded header
        // and compared both with the codec's own flag and with what the operator shows.
        const bool wanted = info.bitDepth == 8 && (info.colorType == 2 || info.colorType == 6);
        EXPECT_EQ(info.accepted, wanted) << name;
        if (wanted) {
            ++accepted;
            EXPECT_EQ(op.getBitmap().width(), static_cast<int32_t>(info.width)) << name;
        } else {
            EXPECT_EQ(op.getBitmap().width(), 512) << name;
            EXPECT_EQ(op.getBitmap().at(7, 7), kRed) << name;
        }
    }
    // Makes sure that the accepting branch above has run several times.
    EXPECT_GE(accepted, 6);
}

TEST(ExternalBitmap, InterlacedImagesDecodeLikePlainOnes) {
    for (const char* pair : {"basn2c08", "basn6a08", "ftbrn2c08", "ftp0n2c08"}) {
        Bitmap plain, interlaced;
        const auto a = readBytes(testData() / (std::string("png/pngsuite/") + pair + ".png"));
        // The interlaced twin has the same file name with an i in front.
        const auto b = readBytes(testData() / (std::string("png/pngsuite/i") + pair + ".png"));
        ASSERT_TRUE(decodePng(a, plain).accepted) << pair;
        const PngDecodeResult r = decodePng(b, interlaced);
        ASSERT_TRUE(r.accepted) << pair;
        if (std::string(pair).starts_with("basn")) {
            EXPECT_EQ(r.interlace, 1) << pair;
        }
        // The checksum covers width, height and all four channels, so one comparison is enough for
        // the whole picture.
        EXPECT_EQ(checksum(plain), checksum(interlaced)) << pair;
    }
}

TEST(ExternalBitmap, DamagedImageIsABadImageAtTheRecord) {
    auto png = readBytes(testData() / "png/rgb64x32.png");
    png[png.size() / 2] ^= 0x55; // inside the IDAT data: its CRC no longer matches
    const FormatError e = readFailure(png);
    EXPECT_EQ(e.code(), ErrorCode::BadImage);
    // The offset points to the start of the image, the 5 bytes of prefix, and not to the damaged
    // byte inside it.
    EXPECT_EQ(e.offset(), 5);
}

TEST(ExternalBitmap, TruncatedImageIsABadImage) {
    auto png = readBytes(testData() / "png/rgb64x32.png");
    png.resize(png.size() - 20); // cuts into IEND and the end of IDAT
    Record r;
    // recordAround is not used here because it would append three bytes after the cut.
    r.bytes = png; // nothing after it: the data ends inside the stream
    ExternalBitmap op;
    ByteReader reader(r.bytes);
    try {
        op.readParameters(reader);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::BadImage);
        EXPECT_EQ(e.offset(), 0);
    }
}

TEST(ExternalBitmap, NotAPngIsABadImage) {
    EXPECT_EQ(readFailure({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}).code(), ErrorCode::BadImage);
    // With an empty image the reader meets just the three trailing bytes, which form no PNG
    // signature.
    EXPECT_EQ(readFailure({}).code(), ErrorCode::BadImage);
}

TEST(ExternalBitmap, ImagesWiderThan16384AreRefused) {
    const FormatError e = readFailure(readBytes(testData() / "png/wide16385.png"));
    EXPECT_EQ(e.code(), ErrorCode::BadImage);
    // The message is checked too, because the code alone could not tell this refusal from a
    // damaged file.
    EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos) << e.what();
}

TEST(PngCodec, EncodeDecodeRoundTrip) {
    const Bitmap b = patternBitmap(37, 11);
    const auto png = encodePng(b);
    ASSERT_FALSE(png.empty());
    Bitmap back;
    const PngDecodeResult r = decodePng(png, back);
    ASSERT_TRUE(r.ok);
    // The decoder must consume exactly what the encoder wrote, which the cursor handling in
    // ExternalBitmap relies on.
    EXPECT_EQ(r.consumed, png.size());
    EXPECT_EQ(checksum(back), checksum(b));
    // A bitmap without pixels has no PNG form; the encoder answers with no bytes.
    EXPECT_TRUE(encodePng(Bitmap()).empty());
}

// Damaged streams of every kind: each either decodes or is a BadImage, and
// the bitmap is either the whole new image or the untouched red one.
TEST(ExternalBitmap, RandomDamageNeverCrashes) {
    const std::vector<std::string> names = {"png/rgb64x32.png", "png/pngsuite/basn6a08.png",
                                            "png/pngsuite/ibasn2c08.png", "png/pngsuite/basn3p08.png"};
    uint32_t s = 12345;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    int rejected = 0;
    for (const auto& name : names) {
        const auto original = readBytes(testData() / name);
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 150; ++round) {
            auto png = original;
            // One to four bytes are changed per round. Positions start at 8, behind the PNG
            // signature, so the damage reaches the chunks, and the XOR value is never 0, so each
            // single change really alters its byte.
            const int flips = 1 + static_cast<int>(next() % 4);
            for (int f = 0; f < flips; ++f)
                png[8 + next() % (png.size() - 8)] ^= static_cast<uint8_t>(1 + next() % 255);
            // Every fifth round also cuts the file, to a length between 8 and one byte less than
            // the original.
            if (round % 5 == 0) png.resize(8 + next() % (png.size() - 8));
            ExternalBitmap op;
            ByteReader reader(png);
            try {
                op.readParameters(reader);
                EXPECT_LE(reader.offset(), png.size());
            } catch (const FormatError& e) {
                ++rejected;
                EXPECT_EQ(e.code(), ErrorCode::BadImage);
                EXPECT_EQ(op.getBitmap().width(), 512);
                EXPECT_EQ(op.getBitmap().at(1, 1), kRed);
            }
        }
    }
    // Four files with 150 rounds make 600 reads. More than half must be refused, while the others
    // may decode.
    EXPECT_GT(rejected, 300);
}

// Headers only: the same structure, header fields and cursor as a decode,
// no pixels; what a decode refuses for its structure is refused too.
TEST(ExternalBitmap, HeadersOnlyReadsTheStructureAndKeepsTheRedBitmap) {
    const std::string dir = (testData() / "png/pngsuite").string();
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    // The two extra names step out of the suite folder, because every name is appended to dir.
    std::vector<std::string> names = {"../rgb64x32.png", "../rgba3x2.png"};
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).ends_with(".png")) names.push_back(e->d_name);
    closedir(d);
    for (const auto& name : names) {
        const auto png = readBytes(dir + "/" + name);
        Bitmap decoded;
        const PngDecodeResult full = decodePng(png, decoded);
        const PngDecodeResult scan = scanPng(png);
        // The scan has to agree with the full decode in every field compared below, above all in
        // consumed, which determines where the record continues.
        ASSERT_TRUE(full.ok && scan.ok) << name << ": " << scan.error;
        EXPECT_EQ(scan.consumed, full.consumed) << name;
        EXPECT_EQ(scan.accepted, full.accepted) << name;
        EXPECT_EQ(scan.width, full.width) << name;
        EXPECT_EQ(scan.height, full.height) << name;
        EXPECT_EQ(scan.colorType, full.colorType) << name;
        EXPECT_EQ(scan.bitDepth, full.bitDepth) << name;
        EXPECT_EQ(scan.interlace, full.interlace) << name;

        const Record r = recordAround(png);
        ExternalBitmap op;
        {
            // HeadersOnly works through its lifetime: it is not passed to the read, yet reads made
            // while it exists skip the pixels. The inner braces end it before the checks.
            ExternalBitmap::HeadersOnly headersOnly;
            EXPECT_EQ(readRecord(op, r), r.start + r.pngSize) << name;
        }
        EXPECT_EQ(op.getBitmap().width(), 512) << name;
        EXPECT_EQ(op.getBitmap().at(7, 7), kRed) << name;
    }
    // Outside the scope images decode again.
    const Record r = recordAround(readBytes(testData() / "png/rgb64x32.png"));
    ExternalBitmap op;
    readRecord(op, r);
    EXPECT_EQ(op.getBitmap().width(), 64);

    // This one lives until the end of the test and so covers the reads inside readFailure.
    ExternalBitmap::HeadersOnly headersOnly;
    auto cut = readBytes(testData() / "png/rgb64x32.png");
    cut.resize(cut.size() - 20);
    for (const auto& refused :
         {cut, readBytes(testData() / "png/wide16385.png"), std::vector<uint8_t>{'G', 'I', 'F'}})
        EXPECT_EQ(readFailure(refused).code(), ErrorCode::BadImage);
}
