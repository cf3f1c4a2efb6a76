// What the commands say about files that are not what they should be: an
// image the player shows as the red square, a file that is no demo at all,
// a data.bin past the inflate limit.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "CommandRunFixture.h"
#include "authoring/TextEncoding.h"
#include "scenefile/SceneFormat.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

// Builds PNG images and scene files in memory, writes them to a temporary folder, runs lantern
// commands on them and checks the messages and exit status. blankPng() assembles an image from
// putChunk() and putBigEndian(), imageScene() wraps such images into a binary scene, and Folder
// puts the bytes on disk for runLantern. The commands share this process with the tests, so the
// default inflate limit and the peak memory figure carry over from one run to the next.
void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    // Shifts by 24, 16, 8 and 0, so the highest byte goes out first: 258 becomes 0, 0, 1, 2.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts the data alone, while the checksum covers type and data together, which is why
// the two are joined in body first. type must have at least four characters.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A width x height image of zero samples (filter 0 rows).
std::vector<uint8_t> blankPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType) {
    // Samples per pixel by PNG colour type: RGB 3, RGBA 4, grey with alpha 2, plain grey and
    // palette 1.
    const int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1;
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {depth, colorType, 0, 0, 0});
    putChunk(png, "IHDR", header);
    // A palette image needs its palette before the image data. One entry is enough, as every
    // sample is index 0.
    if (colorType == 3) putChunk(png, "PLTE", {0, 0, 0});
    // Row by row, so a large image costs no large buffer here.
    const size_t rowBytes = 1 + (size_t(width) * channels * depth + 7) / 8;
    // One filter byte, then the pixels rounded up to whole bytes: 2 pixels of 4 bits give 1 + (8 +
    // 7) / 8 = 2 bytes.
    const std::vector<uint8_t> row(rowBytes, 0);
    std::vector<uint8_t> packed, chunk(1 << 16);
    z_stream zs{};
    deflateInit(&zs, 9);
    // Runs one pass more than there are rows; the last has no input and only finishes the stream.
    for (uint32_t y = 0; y <= height; ++y) {
        zs.next_in = const_cast<Bytef*>(row.data());
        zs.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        // A completely filled chunk may mean more output is waiting, so deflate is called again
        // until it leaves room.
        do {
            zs.next_out = chunk.data();
            zs.avail_out = static_cast<uInt>(chunk.size());
            deflate(&zs, flush);
            packed.insert(packed.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

// Creates the directory and removes it with its contents on destruction. The name depends only on
// the process id, so two of these alive at once would share one directory and the first to go
// would delete it for both.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("lantern-first-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (path / name).string();
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
};

// Each image becomes one root, in order, so the second PNG is reported as item 2.
std::vector<uint8_t> imageScene(const std::vector<std::vector<uint8_t>>& pngs) {
    SceneFile scene;
    for (const auto& png : pngs) {
        OperatorRecord image;
        image.typeId = 46;
        image.png = png;
        scene.main.roots.push_back(image);
    }
    return writeSceneFile(scene);
}

} // namespace

TEST(FirstMessages, InfoWarnsAboutEachImageThePlayerShowsAsTheRedSquare) {
    Folder folder;
    const std::string path =
        folder.write("data.bin", imageScene({blankPng(3, 2, 8, 2), blankPng(4, 4, 16, 0),
                                             blankPng(5, 1, 8, 6), blankPng(2, 2, 4, 3)}));
    std::string out;
    ASSERT_EQ(test::runLantern({"info", path}, &out), 0) << out;
    const std::string tail = ", shown as the red 512 x 512 square (only 8-bit RGB and RGBA images are shown; "
                             "'lantern compile' converts image files)\n";
    EXPECT_NE(
        out.find("  warning: item 2 (ExternalBitmap 'externalBitmap2'): a 16-bit grey PNG of 4 x 4" + tail),
        std::string::npos)
        << out;
    EXPECT_NE(
        out.find("  warning: item 4 (ExternalBitmap 'externalBitmap4'): a 4-bit palette PNG of 2 x 2" + tail),
        std::string::npos)
        << out;
    // Items 1 and 3 are 8-bit RGB and RGBA, which the player can show, so they must draw no
    // warning.
    EXPECT_EQ(out.find("item 1 (ExternalBitmap"), std::string::npos) << out;
    EXPECT_EQ(out.find("item 3 (ExternalBitmap"), std::string::npos) << out;

    // Scene text: an inline image is stored as it is, and the warning
    // gives the text's own name.
    const std::vector<uint8_t> grey = blankPng(2, 2, 8, 0);
    const std::string text =
        folder.write("scene.yaml", "operators:\n  - {type: ExternalBitmap, name: icon, png: {base64: " +
                                       encodeBase64(grey.data(), grey.size()) + "}}\n");
    ASSERT_EQ(test::runLantern({"info", text}, &out), 0) << out;
    EXPECT_NE(out.find("  warning: item 1 (ExternalBitmap 'icon'): a 8-bit grey PNG of 2 x 2" + tail),
              std::string::npos)
        << out;
}

// VmHWM is the highest resident size the process has reached, in KiB; it does not fall when memory
// is freed. stol skips the blanks after the colon and stops at the unit. Returns -1 if the line is
// not found.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

TEST(FirstMessages, InfoReadsImageHeadersOnly) {
    // 4096 x 4096 RGBA decodes to 64 MiB of pixels; info validates the
    // file without them.
    Folder folder;
    const std::string path = folder.write("data.bin", imageScene({blankPng(4096, 4096, 8, 6)}));
    // Taken after the scene is built, so the cost of building it is not charged to info.
    const long before = peakResidentKiB();
    ASSERT_GT(before, 0);
    std::string out;
    ASSERT_EQ(test::runLantern({"info", path}, &out), 0) << out;
    EXPECT_NE(out.find("valid"), std::string::npos) << out;
    // The limit is 32768 KiB, half of the 65536 KiB the decoded pixels would take.
    EXPECT_LT(peakResidentKiB() - before, 32L << 10) << "info decoded the image";
}

TEST(FirstMessages, AnImageOrATextGivenAsADemoIsNamedAsNoDemo) {
    Folder folder;
    // Neither file can pass for zlib, whose first byte has 8 in its low four bits: a PNG starts
    // with 0x89 and the text with 'l', 0x6C.
    const std::string files[] = {folder.write("picture.png", blankPng(2, 2, 8, 2)),
                                 folder.write("notes.txt", std::string("lanterns at night\n"))};
    for (const std::string& file : files)
        for (const char* command : {"info", "eval"}) {
            std::vector<std::string> args = {command, file};
            if (std::string(command) == "eval") args.insert(args.end(), {"--item", "1"});
            std::string err;
            EXPECT_EQ(test::runLantern(args, nullptr, &err), 1) << file;
            EXPECT_EQ(err, "lantern: not a lantern demo: " + file + " does not start with a zlib stream\n");
        }
}

TEST(FirstMessages, CompileWarnsWhenItsOutputPassesTheInflateLimit) {
    Folder folder;
    // Two MiB of text against a limit of one.
    const std::string scene = folder.write("scene.yaml", "operators:\n  - {type: StringOperator, value: " +
                                                             std::string(size_t(2) << 20, 'a') + "}\n");
    const std::string out = (folder.path / "data.bin").string();
    // The limit belongs to the whole process, so it is kept here and put back at the end for the
    // tests that follow.
    const size_t previous = defaultInflateLimit();
    setDefaultInflateLimit(size_t(1) << 20);
    std::string err;
    // Passing the limit is only a warning: compile still succeeds and writes its output.
    EXPECT_EQ(test::runLantern({"compile", scene, "-o", out}, nullptr, &err), 0);
    // The string alone fills 2 MiB and the rest of the scene takes it past that, so the size named
    // is 3, a value that does let the file load below.
    EXPECT_EQ(err, "lantern: warning: " + out +
                       " inflates to 3 MiB, more than the 1 MiB that info, eval, play, render, profile and "
                       "decompile load by default: give them --max-inflated 3\n");
    EXPECT_TRUE(fs::exists(out));
    // The load names the option too; with it the file loads.
    EXPECT_EQ(test::runLantern({"info", out}, nullptr, &err), 1);
    EXPECT_NE(err.find("--max-inflated MIB raises the limit"), std::string::npos) << err;
    EXPECT_EQ(test::runLantern({"info", "--max-inflated", "3", out}, nullptr, &err), 0) << err;
    // Sets the small limit again, so that the next failure does not depend on what the run with
    // --max-inflated left behind.
    setDefaultInflateLimit(size_t(1) << 20);
    EXPECT_EQ(test::runLantern({"decompile", out}, nullptr, &err), 1);
    EXPECT_NE(err.find("--max-inflated MIB raises the limit"), std::string::npos) << err;
    std::string text;
    // Also covers the spelling with an equals sign, where the runs of info pass the number as a
    // separate argument.
    EXPECT_EQ(test::runLantern({"decompile", "--max-inflated=3", out}, &text, &err), 0) << err;
    EXPECT_NE(text.find("StringOperator"), std::string::npos);
    setDefaultInflateLimit(previous);
}
