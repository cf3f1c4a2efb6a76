#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "BitmapTestSupport.h"
#include "Operators/Bitmap/RenderText2.h"
#include "textraster/TextRasteriserFreeType.h"

using namespace lantern;
using namespace lantern::test;

namespace {

// Records what it was asked to draw and covers one chosen pixel.
class RecordingRasteriser : public TextRasteriser {
  public:
    std::u32string text;
    std::string family;
    TextRequest last; // its views are valid only during the call
    int calls = 0;
    int32_t coverX = -1, coverY = -1;
    uint8_t coverage = 255;

    void rasterise(const TextRequest& request, uint8_t* mask, int32_t width, int32_t height) override {
        ++calls;
        last = request;
        text = std::u32string(request.text);
        family = std::string(request.family);
        if (coverX >= 0 && coverX < width && coverY >= 0 && coverY < height)
            mask[coverY * width + coverX] = coverage;
    }
};

void setupText(RenderText2& op, std::string_view text, int32_t first, int32_t end) {
    op.position.setComponents({16, 32});
    op.color.setComponents(rgba(255, 128, 0, 255));
    op.size.setValue(20);
    op.font.setValue(SimpleString("DejaVu Sans"));
    op.style.setValue(0);
    op.hint.setValue(3);
    op.range.setComponents({first, end});
    op.text.setValue(SimpleString(text));
}

} // namespace

TEST(RenderText2, RangeRule) {
    EXPECT_EQ(textRange("abcdefg", 2, 5), U"cde");
    EXPECT_EQ(textRange("abcdefg", 5, 2), U"");
    EXPECT_EQ(textRange("abcdefg", -3, 2), U"ab");
    EXPECT_EQ(textRange("abcdefg", 4, 100), U"efg");
    EXPECT_EQ(textRange("abcdefg", 9, 12), U"");
    EXPECT_EQ(textRange("", 0, 5), U"");
    EXPECT_EQ(textRange("a\x80\xe9", 0, 3), U"a\u20AC\u00E9");
    // A UTF-8 text (after the byte-order mark) counts characters, not bytes.
    const char* japanese = "\xEF\xBB\xBF\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x86"; // 日本語テ
    EXPECT_EQ(textRange(japanese, 1, 3), U"\u672c\u8a9e");
    EXPECT_EQ(textRange(japanese, 2, 100), U"\u8a9e\u30c6");
    EXPECT_EQ(textRange("\xEF\xBB\xBF"
                        "e\xcc\x81!",
                        0, 2),
              U"e\u0301");
}

TEST(RenderText2, DrawsTheRangeWithTheRequestedFontAndSize) {
    RecordingRasteriser raster;
    RenderText2 op(512, 512);
    op.setRasteriser(&raster);
    setupText(op, "abcdefg", 2, 5);
    op.update();
    EXPECT_EQ(raster.text, U"cde");
    EXPECT_EQ(raster.family, "DejaVu Sans");
    EXPECT_FLOAT_EQ(raster.last.emSizePoints, 40.0f); // 20 x 512 / 256
    EXPECT_FLOAT_EQ(raster.last.x, 32.0f);
    EXPECT_FLOAT_EQ(raster.last.y, 64.0f);
    EXPECT_EQ(raster.last.hint, 4);
    op.range.setComponents({5, 2});
    raster.calls = 0;
    op.update();
    EXPECT_EQ(raster.calls, 0);
}

TEST(RenderText2, EmptyTextWithoutInputIsTransparent) {
    RecordingRasteriser raster;
    RenderText2 op(512, 512);
    op.setRasteriser(&raster);
    setupText(op, "", 0, 10);
    op.update();
    const Bitmap& b = op.getBitmap();
    ASSERT_EQ(b.width(), 512);
    for (size_t i = 0; i < b.pixelCount(); ++i)
        ASSERT_EQ(b.pixels()[i], 0u);
}

TEST(RenderText2, CoverageBlendsOverTheInput) {
    Bitmap bg(8, 8);
    bg.fill(rgba(0, 0, 255, 255));
    FixedBitmap source(bg);
    RecordingRasteriser raster;
    raster.coverX = 3;
    raster.coverY = 4;
    raster.coverage = 128;
    RenderText2 op(512, 512);
    op.addInput(&source);
    op.setRasteriser(&raster);
    setupText(op, "x", 0, 1);
    op.update();
    const Bitmap& b = op.getBitmap();
    ASSERT_EQ(b.width(), 8);
    EXPECT_EQ(b.at(0, 0), rgba(0, 0, 255, 255));
    // Half coverage of opaque orange over opaque blue.
    EXPECT_EQ(b.at(3, 4), rgba(128, 64, 127, 255));
}

TEST(RenderText2, BlendCoverage) {
    EXPECT_EQ(blendCoverage(rgba(1, 2, 3, 4), rgba(200, 100, 50, 255), 0), rgba(1, 2, 3, 4));
    EXPECT_EQ(blendCoverage(rgba(1, 2, 3, 4), rgba(200, 100, 50, 255), 255), rgba(200, 100, 50, 255));
    EXPECT_EQ(blendCoverage(0u, rgba(200, 100, 50, 128), 255), rgba(200, 100, 50, 128));
    EXPECT_EQ(blendCoverage(rgba(0, 0, 0, 0), rgba(200, 100, 50, 255), 51), rgba(200, 100, 50, 51));
    EXPECT_EQ(blendCoverage(rgba(0, 0, 0, 255), rgba(255, 255, 255, 255), 51), rgba(51, 51, 51, 255));
}

// --- the FreeType rasteriser with the font shipped for tests ---

namespace {

FreeTypeTextRasteriser& pinnedRasteriser() {
    static FreeTypeTextRasteriser raster((testData() / "fonts").string());
    return raster;
}

struct Extent {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    int partial = 0, full = 0;
};

Extent extentOf(const Bitmap& b) {
    Extent e;
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x) {
            const uint32_t a = alphaOf(b.at(x, y));
            if (!a) continue;
            e.x0 = std::min(e.x0, x);
            e.y0 = std::min(e.y0, y);
            e.x1 = std::max(e.x1, x);
            e.y1 = std::max(e.y1, y);
            if (a == 255)
                ++e.full;
            else
                ++e.partial;
        }
    return e;
}

Bitmap renderPinned(std::string_view text, int32_t style, int32_t hint) {
    FixedBitmap size(256, 64);
    size.pixels().fill(0);
    RenderText2 op(512, 512);
    op.addInput(&size);
    op.setRasteriser(&pinnedRasteriser());
    setupText(op, text, 0, 100);
    op.position.setComponents({0, 0});
    op.size.setValue(48); // 48 x 64 / 256 = 12 points = 16 pixels
    op.style.setValue(style);
    op.hint.setValue(hint - 1);
    op.color.setComponents(rgba(255, 255, 255, 255));
    op.update();
    Bitmap out;
    out.copyFrom(op.getBitmap());
    return out;
}

} // namespace

TEST(FreeTypeText, FamiliesResolveInThePinnedDirectory) {
    EXPECT_NE(pinnedRasteriser().describeMatch("DejaVu Sans", 0).find("DejaVu Sans"), std::string::npos);
    // Any other name falls back to the one font there is.
    EXPECT_NE(pinnedRasteriser().describeMatch("Arial", 1).find("DejaVuSans.ttf"), std::string::npos);
}

TEST(FreeTypeText, TextLandsBelowAndRightOfTheOrigin) {
    const Bitmap b = renderPinned("Hello", 0, 4);
    const Extent e = extentOf(b);
    // 1/6 em of padding (16 / 6 = 2.7 px) before the first letter; the cap
    // height of a 16 px DejaVu Sans is about 11.7 px, its ascent 14.9 px.
    EXPECT_GE(e.x0, 3);
    EXPECT_LE(e.x0, 5);
    EXPECT_GE(e.y0, 2);
    EXPECT_LE(e.y0, 4);
    EXPECT_GE(e.y1, 13);
    EXPECT_LE(e.y1, 15);
    EXPECT_GT(e.x1, 35);
    EXPECT_LT(e.x1, 50);
    EXPECT_GT(e.partial, 10); // anti-aliased
}

TEST(FreeTypeText, MonochromeHintsGiveOnlyFullCoverage) {
    for (int32_t hint : {1, 2}) {
        const Extent e = extentOf(renderPinned("Hello", 0, hint));
        EXPECT_EQ(e.partial, 0) << hint;
        EXPECT_GT(e.full, 30) << hint;
    }
}

TEST(FreeTypeText, StylesChangeThePixels) {
    const Extent regular = extentOf(renderPinned("Hello", 0, 3));
    const Extent bold = extentOf(renderPinned("Hello", 1, 3));
    EXPECT_GT(bold.full + bold.partial, regular.full + regular.partial);
    const Extent underline = extentOf(renderPinned("Hello", 4, 3));
    EXPECT_GT(underline.y1, regular.y1); // the line sits below the baseline
    const Bitmap italic = renderPinned("l", 2, 3);
    const Bitmap upright = renderPinned("l", 0, 3);
    EXPECT_NE(checksum(italic), checksum(upright));
    const Extent strike = extentOf(renderPinned("o", 8, 3));
    EXPECT_GT(strike.x1 - strike.x0,
              extentOf(renderPinned("o", 0, 3)).x1 - extentOf(renderPinned("o", 0, 3)).x0 - 1);
}

TEST(FreeTypeText, PinnedFontPixelsAreStable) {
    // The font file is part of the tests, so these pixels depend only on FreeType.
    EXPECT_EQ(checksum(renderPinned("Lantern 2026", 0, 4)), checksum(renderPinned("Lantern 2026", 0, 4)));
    const Bitmap a = renderPinned("AV", 0, 4);
    const Bitmap two = renderPinned("A\nV", 0, 4);
    EXPECT_GT(extentOf(two).y1, extentOf(a).y1 + 10); // second line
}

TEST(RenderText2, WithTheNullRasteriserTheInputShowsThrough) {
    FixedBitmap source(patternBitmap(16, 9));
    NullTextRasteriser none;
    RenderText2 op(512, 512);
    op.addInput(&source);
    op.setRasteriser(&none);
    setupText(op, "text", 0, 4);
    op.update();
    EXPECT_EQ(checksum(op.getBitmap()), checksum(source.pixels()));
}

// --- synthetic styles, fallback faces and characters without pictures ---

namespace {

namespace fs = std::filesystem;

// The shipped DejaVu Sans plus two faces from the system that have no bold
// or italic of their own: VL Gothic (Japanese) and Symbola (symbols and
// emoji), from fonts-vlgothic and fonts-symbola. Linked into one folder so
// that nothing else installed takes part.
const std::string& worldFontDirectory() {
    static const std::string dir = [] {
        const fs::path d = fs::temp_directory_path() / ("lantern-world-fonts-" + std::to_string(::getpid()));
        fs::create_directories(d);
        const std::pair<const char*, fs::path> fonts[] = {
            {"DejaVuSans.ttf", fs::absolute(testData() / "fonts/DejaVuSans.ttf")},
            {"VL-Gothic-Regular.ttf", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"},
            {"Symbola_hint.ttf", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"},
        };
        for (const auto& [name, target] : fonts) {
            EXPECT_TRUE(fs::exists(target)) << target << " is missing: run scripts/install-deps.sh";
            std::error_code ec;
            fs::create_symlink(target, d / name, ec);
        }
        return d.string();
    }();
    return dir;
}

FreeTypeTextRasteriser& worldRasteriser() {
    static FreeTypeTextRasteriser raster(worldFontDirectory());
    return raster;
}

struct Mask {
    int32_t width = 160, height = 48;
    std::vector<uint8_t> cover = std::vector<uint8_t>(size_t(width) * height, 0);
    // Total coverage over columns [x0, x1).
    long sum(int32_t x0 = 0, int32_t x1 = INT32_MAX) const {
        long s = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = std::max(0, x0); x < std::min(width, x1); ++x)
                s += cover[size_t(y) * width + x];
        return s;
    }
    // The leftmost covered column in rows [y0, y1).
    int32_t left(int32_t y0, int32_t y1) const {
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = y0; y < y1; ++y)
                if (cover[size_t(y) * width + x]) return x;
        return -1;
    }
};

Mask rasterise(FreeTypeTextRasteriser& raster, std::string_view family, std::u32string_view text,
               int32_t style, int32_t hint = 4) {
    Mask m;
    TextRequest r;
    r.family = family;
    r.emSizePoints = 18; // 24 pixels
    r.style = style;
    r.hint = hint;
    r.text = text;
    raster.rasterise(r, m.cover.data(), m.width, m.height);
    return m;
}

} // namespace

TEST(FreeTypeText, SyntheticBoldAndItalicForFacesWithoutThem) {
    // fontconfig reports VL Gothic bold as bold (weight 200) with
    // "embolden" set, and italic as oblique with a shearing matrix; both
    // must show.
    const Mask regular = rasterise(worldRasteriser(), "VL Gothic", U"日本", 0);
    const Mask bold = rasterise(worldRasteriser(), "VL Gothic", U"日本", 1);
    const Mask italic = rasterise(worldRasteriser(), "VL Gothic", U"日本", 2);
    ASSERT_GT(regular.sum(), 20000);
    EXPECT_GT(bold.sum(), regular.sum() * 11 / 10);
    // The shear moves the top of the glyphs right of their foot.
    EXPECT_GT(italic.left(4, 10) - italic.left(20, 26), regular.left(4, 10) - regular.left(20, 26) + 1);
    EXPECT_NE(italic.cover, regular.cover);
}

TEST(FreeTypeText, FallbackGlyphsTakeTheSameStyleAsTheMainFace) {
    // "A" from DejaVu Sans (no bold face in the folder), "日" from VL
    // Gothic as the fallback: bold thickens both, not just one of them.
    const Mask regular = rasterise(worldRasteriser(), "DejaVu Sans", U"A日", 0);
    const Mask bold = rasterise(worldRasteriser(), "DejaVu Sans", U"A日", 1);
    const int32_t split = 20;                       // "A" ends before x = 20 at 24 pixels
    ASSERT_GT(regular.sum(split, INT32_MAX), 5000); // the fallback glyph is there
    EXPECT_GT(bold.sum(0, split), regular.sum(0, split) * 11 / 10);
    EXPECT_GT(bold.sum(split, INT32_MAX), regular.sum(split, INT32_MAX) * 11 / 10);
    const Mask italic = rasterise(worldRasteriser(), "DejaVu Sans", U"A日", 2);
    EXPECT_NE(italic.cover, regular.cover);
}

TEST(FreeTypeText, TabsAndControlCharactersDrawNoBoxes) {
    // Grid-fitted, so that advances are whole pixels and sums exact.
    const Mask plain = rasterise(worldRasteriser(), "DejaVu Sans", U"AB", 0, 3);
    EXPECT_EQ(rasterise(worldRasteriser(), "DejaVu Sans", U"A\x01\x1b\u0085\u200dB", 0, 3).cover,
              plain.cover);
    EXPECT_EQ(rasterise(worldRasteriser(), "DejaVu Sans", U"\x07\x7f", 0, 3).sum(), 0);
    // A tab goes to the next stop, four spaces from the line's start.
    EXPECT_EQ(rasterise(worldRasteriser(), "DejaVu Sans", U"\tB", 0, 3).cover,
              rasterise(worldRasteriser(), "DejaVu Sans", U"    B", 0, 3).cover);
    // After "A" the same stop: the B lies where it lies without the A.
    const Mask afterA = rasterise(worldRasteriser(), "DejaVu Sans", U"A\tB", 0, 3);
    const Mask alone = rasterise(worldRasteriser(), "DejaVu Sans", U"\tB", 0, 3);
    EXPECT_EQ(alone.sum(0, 30), 0);
    EXPECT_GT(alone.sum(30, INT32_MAX), 1000);
    EXPECT_EQ(afterA.sum(30, INT32_MAX), alone.sum(30, INT32_MAX));
    EXPECT_EQ(afterA.left(0, afterA.height), plain.left(0, plain.height));
}

// A text operator downstream of a clock is invalidated on every frame even
// when its text stays the same: it keeps its pixels (and their count) then,
// and draws again on any change of what it reads.
TEST(RenderText2, AnInvalidationThatChangesNothingKeepsThePixels) {
    RecordingRasteriser raster;
    raster.coverX = 3;
    raster.coverY = 3;
    FixedBitmap background(64, 32);
    RenderText2 op(64, 32);
    op.addInput(&background);
    op.setRasteriser(&raster);
    setupText(op, "bar 051", 0, 100);
    op.update();
    ASSERT_EQ(raster.calls, 1);
    uint64_t version = op.contentVersion();

    op.text.setValue(SimpleString("bar 051"));
    op.invalidate();
    op.update();
    EXPECT_EQ(raster.calls, 1) << "same text: not drawn again";
    EXPECT_EQ(op.contentVersion(), version);
    EXPECT_EQ(op.getBitmap().at(3, 3), blendCoverage(0, rgba(255, 128, 0, 255), 255)) << "pixels kept";

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"text", [&] { op.text.setValue(SimpleString("bar 052")); }},
        {"colour", [&] { op.color.setComponents(rgba(0, 0, 255, 255)); }},
        {"position",
         [&] {
             op.position.setComponents({20, 32});
         }},
        {"size", [&] { op.size.setValue(24); }},
        {"background", [&] { background.invalidate(); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        op.invalidate();
        const int calls = raster.calls;
        op.update();
        EXPECT_EQ(raster.calls, calls + 1) << what;
        EXPECT_NE(op.contentVersion(), version) << what;
        version = op.contentVersion();
    }
}
