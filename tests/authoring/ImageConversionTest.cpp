// Image files a scene names are stored in the form the player shows (8-bit
// RGBA, or 8-bit RGB/RGBA as they are); inline images stay byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AuthoringFixtures.h"
#include "Operators/Bitmap/PngCodec.h"
#include "authoring/AuthoringError.h"
#include "authoring/ImageConversion.h"
#include "authoring/SceneCompiler.h"
#include "authoring/TextEncoding.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

// A PNG of one IDAT; rows are given without their filter byte (filter 0).
std::vector<uint8_t> pngOf(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                           const std::vector<std::vector<uint8_t>>& rows,
                           const std::vector<std::pair<const char*, std::vector<uint8_t>>>& before = {}) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    test::putBigEndian(header, width);
    test::putBigEndian(header, height);
    // The IHDR body is 13 bytes: width and height in four big-endian bytes each, then depth and
    // colour type, then zeros for compression method, filter method and no interlacing.
    header.insert(header.end(), {depth, colorType, 0, 0, 0});
    test::putChunk(png, "IHDR", header);
    // Extra chunks go between IHDR and IDAT in the order given, because PNG wants PLTE and tRNS
    // ahead of the image data and tRNS after PLTE. A case with both must list them in that order.
    for (const auto& [type, body] : before)
        test::putChunk(png, type, body);
    std::vector<uint8_t> raw;
    for (const auto& row : rows) {
        // A decoder reads one filter type byte ahead of each row, so the grey row {0, 200} is
        // packed as 0, 0, 200.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound gives the worst-case size for the buffer. compress then overwrites size with
    // the length it really wrote, and the resize cuts the unused tail so that it does not end up
    // in the IDAT.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    test::putChunk(png, "IDAT", packed);
    test::putChunk(png, "IEND", {});
    return png;
}

// A scratch asset folder that exists as long as the object does. Its path depends only on the
// process id, so two of them alive at once in one process would share it, and the first destructor
// would delete the other's files. Each test here holds one at a time.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("lantern-images-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // The stream is a temporary, closed and flushed at the end of the statement, so a
        // following compile reads the whole file. Writing the same name again replaces the earlier
        // content.
        std::ofstream(path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CompiledScene compile(const std::string& text) const {
        CompileOptions options;
        options.sourceName = "scene.yaml";
        options.assetFolder = path;
        return compileScene(text, options);
    }
};

// The argument is pasted unquoted into a YAML flow mapping, so it can be a plain file name or a
// nested mapping such as {base64: ...}.
std::string sceneWith(const std::string& png) {
    return "operators:\n  - {type: ExternalBitmap, png: " + png + "}\n";
}

// The pixels the player gets from a stored image (it must accept it).
std::vector<uint8_t> shownPixels(const std::vector<uint8_t>& png, int32_t& width, int32_t& height) {
    Bitmap bitmap;
    PngDecodeResult r = decodePng(png, bitmap);
    // These are EXPECT checks because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.accepted) << "colour type " << r.colorType << ", depth " << r.bitDepth;
    width = bitmap.width();
    height = bitmap.height();
    return std::vector<uint8_t>(bitmap.bytes(),
                                bitmap.bytes() + size_t(bitmap.width()) * bitmap.height() * 4);
}

} // namespace

TEST(ImageFiles, EveryKindIsStoredAsTheEightBitRgbaThePlayerShows) {
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        // Samples narrower than a byte are packed from the top bit down: 0x40 is 0 then 1 at depth
        // 1 (black, white), and index 1 then 0 at depth 2. A tRNS shorter than the palette leaves
        // the other entries opaque, so {128} changes entry 0 only.
        std::vector<uint8_t> rgba; // 2 x 1 pixels expected
    } cases[] = {
        {"grey8", pngOf(2, 1, 8, 0, {{0, 200}}), {0, 0, 0, 255, 200, 200, 200, 255}},
        {"grey1", pngOf(2, 1, 1, 0, {{0x40}}), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey8 with tRNS", pngOf(2, 1, 8, 0, {{7, 9}}, {{"tRNS", {0, 7}}}), {7, 7, 7, 0, 9, 9, 9, 255}},
        {"grey+alpha8", pngOf(2, 1, 8, 4, {{10, 20, 30, 40}}), {10, 10, 10, 20, 30, 30, 30, 40}},
        {"grey16",
         pngOf(2, 1, 16, 0, {{0x12, 0x12, 0xFF, 0xFF}}),
         {0x12, 0x12, 0x12, 255, 255, 255, 255, 255}},
        {"palette8 with tRNS",
         pngOf(2, 1, 8, 3, {{1, 0}}, {{"PLTE", {1, 2, 3, 40, 50, 60}}, {"tRNS", {128}}}),
         {40, 50, 60, 255, 1, 2, 3, 128}},
        {"palette2",
         pngOf(2, 1, 2, 3, {{0x40}}, {{"PLTE", {1, 2, 3, 40, 50, 60}}}),
         {40, 50, 60, 255, 1, 2, 3, 255}},
        {"rgb8 with tRNS",
         pngOf(2, 1, 8, 2, {{1, 2, 3, 4, 5, 6}}, {{"tRNS", {0, 4, 0, 5, 0, 6}}}),
         {1, 2, 3, 255, 4, 5, 6, 0}},
        // 16-bit samples b * 257 scale to b exactly.
        {"rgba16",
         pngOf(2, 1, 16, 6, {{1, 1, 2, 2, 3, 3, 4, 4, 0xFE, 0xFE, 0, 0, 0x80, 0x80, 0xFF, 0xFF}}),
         {1, 2, 3, 4, 0xFE, 0, 0x80, 0xFF}},
        {"rgb16", pngOf(2, 1, 16, 2, {{9, 9, 8, 8, 7, 7, 0, 0, 0, 0, 0, 0}}), {9, 8, 7, 255, 0, 0, 0, 255}},
    };
    Folder folder;
    for (const auto& c : cases) {
        folder.write("image.png", c.png);
        const std::vector<uint8_t> stored = folder.compile(sceneWith("image.png")).scene.main.roots[0].png;
        // Each kind in the table needs converting, so stored bytes equal to the file's would mean
        // that the conversion was skipped.
        EXPECT_NE(stored, c.png) << c.name;
        int32_t width = 0, height = 0;
        EXPECT_EQ(shownPixels(stored, width, height), c.rgba) << c.name;
        EXPECT_EQ(width, 2) << c.name;
        EXPECT_EQ(height, 1) << c.name;
    }
}

TEST(ImageFiles, ShownKindsAndInlineImagesStayByteForByte) {
    Folder folder;
    const std::vector<uint8_t> shown[] = {pngOf(2, 1, 8, 2, {{1, 2, 3, 4, 5, 6}}), test::tinyPng()};
    for (const auto& png : shown) {
        folder.write("image.png", png);
        EXPECT_EQ(folder.compile(sceneWith("image.png")).scene.main.roots[0].png, png);
    }
    // decompile writes stored images inline: whatever they hold, they come
    // back unchanged, so a round trip gives the same file.
    const std::vector<uint8_t> grey = pngOf(2, 1, 8, 0, {{0, 200}});
    // The same 8-bit grey image is converted when it comes from a file, so getting it back
    // unchanged shows that the inline route bypasses the conversion.
    EXPECT_EQ(folder.compile(sceneWith("{base64: " + encodeBase64(grey.data(), grey.size()) + "}"))
                  .scene.main.roots[0]
                  .png,
              grey);
}

TEST(ImageFiles, EveryPngSuiteImageConvertsToTheSameSize) {
    const fs::path suite = fs::path(std::getenv("LANTERN_TEST_DATA")) / "png/pngsuite";
    int images = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        if (entry.path().extension() != ".png") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The scan of the original supplies the size and the accepted flag that the converted
        // image is compared with below.
        const PngDecodeResult header = scanPng(bytes);
        ASSERT_TRUE(header.ok) << entry.path();
        ConvertedPng c = pngForPlayer(bytes);
        ASSERT_TRUE(c.error.empty()) << entry.path() << ": " << c.error;
        // Shown kinds stay unless a tRNS chunk makes RGB transparent.
        if (!header.accepted) {
            EXPECT_TRUE(c.converted) << entry.path();
        }
        int32_t width = 0, height = 0;
        // The returned pixels are dropped; the call is made for its own checks that the player
        // decodes and accepts the result, and for the size.
        shownPixels(c.bytes, width, height);
        EXPECT_EQ(uint32_t(width), header.width) << entry.path();
        EXPECT_EQ(uint32_t(height), header.height) << entry.path();
        ++images;
    }
    // Without a lower bound, a folder with no PNG files in it would pass with nothing tested.
    EXPECT_GT(images, 40);
}

TEST(ImageFiles, AnImageThatCannotBeDecodedIsRefusedWithItsNameAndLine) {
    Folder folder;
    // Complete chunks, but the IDAT's data is not a zlib stream (the CRC
    // is recomputed so the damage is in the data alone).
    std::vector<uint8_t> broken = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    test::putBigEndian(header, 2);
    test::putBigEndian(header, 1);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    test::putChunk(broken, "IHDR", header);
    // pngOf would compress its rows into a valid stream, so this file is put together by hand with
    // five raw bytes as the IDAT body.
    test::putChunk(broken, "IDAT", {1, 2, 3, 4, 5});
    test::putChunk(broken, "IEND", {});
    folder.write("broken.png", broken);
    try {
        folder.compile("operators:\n  - type: ExternalBitmap\n    png: broken.png\n");
        ADD_FAILURE() << "a PNG that cannot be decoded compiled";
    } catch (const AuthoringError& e) {
        // The png key stands on the third line of the scene text, after "operators:" and the type,
        // so the error must point at the key and not at the start of the operator.
        EXPECT_EQ(e.line(), 3);
        // Only the start of the message is fixed here; the decoder's own reason follows the colon.
        EXPECT_NE(std::string(e.what()).find("the image 'broken.png' cannot be decoded: "), std::string::npos)
            << e.what();
    }
}
