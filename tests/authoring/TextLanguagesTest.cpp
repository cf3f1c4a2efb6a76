// Texts in any language, from scene text to pixels: compile stores each in
// the form that holds it (Windows-1252, or UTF-8 after a byte-order mark),
// decompile gives back the text as written, compiling that gives the same
// bytes, and the loaded operators read the characters: their values, a
// TextAdd of them, and a RenderText2 bitmap drawn with pinned fonts that
// have every glyph.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Bitmap/RenderText2.h"
#include "Operators/Text/StoredText.h"
#include "authoring/SceneCompiler.h"
#include "authoring/SceneDecompiler.h"
#include "authoring/TextEncoding.h"
#include "core/ValueOperators.h"
#include "loader/SceneLoader.h"
#include "textraster/TextRasteriserFreeType.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

const fs::path kRepository = fs::path(__FILE__).parent_path().parent_path().parent_path();

// DejaVu Sans shipped with the tests (Latin, Arabic, Hebrew, combining
// marks), VL Gothic (Japanese) and Symbola (emoji) from the system, linked
// into one folder so that nothing else installed takes part.
FreeTypeTextRasteriser& pinnedFonts() {
    static FreeTypeTextRasteriser* raster = [] {
        const fs::path d =
            fs::temp_directory_path() / ("lantern-language-fonts-" + std::to_string(::getpid()));
        fs::create_directories(d);
        const std::pair<const char*, fs::path> fonts[] = {
            {"DejaVuSans.ttf", kRepository / "tests/data/fonts/DejaVuSans.ttf"},
            {"VL-Gothic-Regular.ttf", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"},
            {"Symbola_hint.ttf", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"},
        };
        for (const auto& [name, target] : fonts) {
            EXPECT_TRUE(fs::exists(target)) << target << " is missing: run scripts/install-deps.sh";
            std::error_code ec;
            fs::create_symlink(target, d / name, ec);
        }
        return new FreeTypeTextRasteriser(d.string());
    }();
    return *raster;
}

struct LanguageCase {
    const char* name;
    std::string text;   // as written in the scene, UTF-8
    std::string stored; // the bytes compile stores
};

std::vector<LanguageCase> languageCases() {
    const std::string mark(kUtf8Mark);
    return {
        {"ascii", "Hello, world", "Hello, world"},
        {"windows1252", "Caf\xc3\xa9 5 \xe2\x82\xac", "Caf\xe9 5 \x80"},
        {"japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", mark + "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
        {"arabic", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
         mark + "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"},
        {"emoji", "\xf0\x9f\x8e\xb5 ok", mark + "\xf0\x9f\x8e\xb5 ok"},
        {"combining", "Cafe\xcc\x81", mark + "Cafe\xcc\x81"},
    };
}

std::string sceneFor(const std::string& text) {
    return "operators:\n"
           "  - {type: StringOperator, name: words, value: \"" +
           text +
           "\"}\n"
           "  - type: TextAdd\n"
           "    name: joined\n"
           "    children:\n"
           "      - {type: StringOperator, value: \"" +
           text +
           "\"}\n"
           "      - {type: StringOperator, value: \"!\"}\n"
           "  - type: RenderText2\n"
           "    name: picture\n"
           "    children: [{type: Canvas, width: 192, height: 48, fill: \"#00000000\"}]\n"
           "    position: [0, 0]\n"
           "    color: \"#ffffffff\"\n"
           "    size: 96\n"
           "    font: DejaVu Sans\n"
           "    range: [0, 100]\n"
           "    text: \"" +
           text + "\"\n";
}

CompiledScene compile(const std::string& text) {
    CompileOptions options;
    return compileScene(text, options);
}

std::string valueOf(Demo& demo, const CompiledScene& compiled, const char* name) {
    auto* op = dynamic_cast<StringOperator*>(demo.item(compiled.mainItems.at(name)));
    return op ? op->getValue().str() : "(not a text)";
}

// Coverage of characters drawn straight by the pinned rasteriser, as
// RenderText2 asks for them on a 192 x 48 bitmap at size 96.
std::vector<uint8_t> coverageOf(std::u32string_view characters) {
    std::vector<uint8_t> mask(192 * 48, 0);
    TextRequest r;
    r.family = "DejaVu Sans";
    r.emSizePoints = 96.0f * 48 / 256;
    r.hint = 1;
    r.text = characters;
    pinnedFonts().rasterise(r, mask.data(), 192, 48);
    return mask;
}

} // namespace

TEST(TextLanguages, CompileDecompileAndDrawEveryLanguage) {
    for (const LanguageCase& c : languageCases()) {
        SCOPED_TRACE(c.name);
        const CompiledScene compiled = compile(sceneFor(c.text));
        const std::vector<uint8_t> inflated = compiled.inflated();

        // Decompiled, the text reads as it was written, and compiles back
        // to the same bytes.
        const std::string yaml = decompileDataBin(compiled.dataBin());
        EXPECT_NE(yaml.find("\"" + c.text + "\""), std::string::npos) << yaml;
        EXPECT_EQ(compile(yaml).inflated(), inflated);

        LoadOptions options;
        options.precompute = false;
        auto demo = loadInflatedDemo(inflated, options);
        EXPECT_EQ(valueOf(*demo, compiled, "words"), c.stored);
        EXPECT_EQ(decodeStoredText(valueOf(*demo, compiled, "joined")), decodeUtf8(c.text + "!"));

        // The bitmap shows the characters themselves: its alpha is the
        // coverage of drawing them directly (white over transparent keeps
        // coverage as alpha), and each of them has a glyph of its own, not
        // the box of a missing one.
        auto* picture = dynamic_cast<RenderText2*>(demo->item(compiled.mainItems.at("picture")));
        ASSERT_NE(picture, nullptr);
        picture->setRasteriser(&pinnedFonts());
        picture->update();
        const Bitmap& b = picture->getBitmap();
        ASSERT_EQ(b.width(), 192);
        const std::u32string characters = decodeUtf8(c.text);
        const std::vector<uint8_t> expected = coverageOf(characters);
        std::vector<uint8_t> alpha(b.pixelCount());
        size_t covered = 0;
        for (size_t i = 0; i < alpha.size(); ++i) {
            alpha[i] = static_cast<uint8_t>(b.pixels()[i] >> 24);
            covered += alpha[i] != 0;
        }
        EXPECT_EQ(alpha, expected);
        EXPECT_GT(covered, 100u);
        const std::vector<uint8_t> missing = coverageOf(U"\U0010FFFD");
        for (char32_t ch : characters) {
            if (ch == U' ' || ch == 0x301) continue; // no picture of their own
            EXPECT_NE(coverageOf(std::u32string(1, ch)), missing) << uint32_t(ch);
        }
        // To look at the pictures: LANTERN_TEXT_LANGUAGES_PNG=folder.
        if (const char* dump = std::getenv("LANTERN_TEXT_LANGUAGES_PNG")) {
            std::string error;
            writePngFile(b, std::string(dump) + "/" + c.name + ".png", error);
        }
    }
}

TEST(TextLanguages, StoredFormsRoundTripByteForByte) {
    // Stored bytes of every kind decompile to text that compiles back to
    // them: Windows-1252 with its undefined bytes and controls, UTF-8 that
    // Windows-1252 could hold (written {utf8: ...}), and a mark before bytes
    // that are no UTF-8.
    const std::string mark(kUtf8Mark);
    const std::string stored[] = {
        "\x81\x8d\x8f\x90\x9d", "tab\there\r\n\x01\x7f", "\xe9t\xe9", mark + "Caf\xc3\xa9", mark,
        mark + "\xff\xfe",      mark + mark + "x",
    };
    for (const std::string& bytes : stored) {
        SCOPED_TRACE(bytes);
        const std::string b64 = encodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const CompiledScene first =
            compile("operators:\n  - {type: StringOperator, name: s, value: {base64: \"" + b64 + "\"}}\n");
        const std::string yaml = decompileDataBin(first.dataBin());
        EXPECT_EQ(yaml.find("base64"), std::string::npos) << yaml; // written as text
        EXPECT_EQ(compile(yaml).inflated(), first.inflated()) << yaml;
    }
    // {utf8: ...} keeps the marked form for a text Windows-1252 could hold.
    const CompiledScene forced =
        compile("operators:\n  - {type: StringOperator, value: {utf8: \"Caf\xc3\xa9\"}}\n");
    LoadOptions options;
    options.precompute = false;
    auto demo = loadInflatedDemo(forced.inflated(), options);
    EXPECT_EQ(dynamic_cast<StringOperator*>(demo->item(1))->getValue().str(), mark + "Caf\xc3\xa9");
}
