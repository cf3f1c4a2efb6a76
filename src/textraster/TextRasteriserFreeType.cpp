#include "textraster/TextRasteriserFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>

namespace lantern {

namespace {

struct LoadedFace {
    FT_Face face = nullptr;
    bool embolden = false;  // bold asked for, the face is not bold
    bool transform = false; // outlines go through `matrix` (the shear of a synthetic italic)
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    std::string family;
    std::string file;
};

// The shear of a synthetic italic, as fontconfig's own rule gives it.
constexpr double kSyntheticShear = 0.2;

// Where a face lacks bold or italic, fontconfig's configuration decides
// what stands in: its rule for synthetic styles sets "embolden" and a
// shearing "matrix" on the match (and reports the asked-for weight and
// slant). A pinned configuration takes the same rule, so it behaves as the
// system's does.
constexpr const char* kSyntheticStyleRules = R"(
<match target="font">
  <test name="slant"><const>roman</const></test>
  <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
  <edit name="matrix" mode="assign"><times><name>matrix</name>
    <matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix>
  </times></edit>
  <edit name="slant" mode="assign"><const>oblique</const></edit>
</match>
<match target="font">
  <test name="weight" compare="less_eq"><const>medium</const></test>
  <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
  <edit name="embolden" mode="assign"><bool>true</bool></edit>
  <edit name="weight" mode="assign"><const>bold</const></edit>
</match>)";

enum StyleBits { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeout = 8 };

} // namespace

struct FreeTypeTextRasteriser::Impl {
    std::mutex mutex;
    FT_Library library = nullptr;
    FcConfig* config = nullptr; // null: fontconfig's current configuration
    bool ownConfig = false;
    bool startedFontconfig = false;          // FcInit was called for the default configuration
    std::map<std::string, LoadedFace> faces; // by family + style
    std::map<std::string, FT_Face> files;    // by file + index
    std::map<std::pair<char32_t, int32_t>, LoadedFace*> fallbacks; // faces for missing glyphs, by style
    std::set<std::string> warned;

    ~Impl() {
        for (auto& [key, face] : files)
            FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        if (ownConfig && config) FcConfigDestroy(config);
        // The default configuration keeps what it parsed (character sets
        // among it) until FcFini; a later user starts it again on demand.
        if (startedFontconfig) FcFini();
    }

    FT_Face openFile(const std::string& file, int index) {
        const std::string key = file + "#" + std::to_string(index);
        auto it = files.find(key);
        if (it != files.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &face) != 0) face = nullptr;
        files[key] = face;
        return face;
    }

    // The best font for a pattern, filled into out; false when none opens.
    bool matchInto(FcPattern* pattern, int32_t style, LoadedFace& out) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (!match) return false;
        FcChar8* file = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcChar8* family = nullptr;
        FcPatternGetString(match, FC_FILE, 0, &file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        FcPatternGetString(match, FC_FAMILY, 0, &family);
        if (file) {
            out.file = reinterpret_cast<const char*>(file);
            out.face = openFile(out.file, index);
        }
        out.family = family ? reinterpret_cast<const char*>(family) : "";
        // What the configuration asks for; without a rule for synthetic
        // styles, the face's own weight and slant decide the same way.
        FcBool embolden = FcFalse;
        if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
            out.embolden = embolden == FcTrue;
        else
            out.embolden = (style & kBold) && weight < FC_WEIGHT_DEMIBOLD;
        FcMatrix* m = nullptr;
        double xx = 1, xy = 0, yx = 0, yy = 1;
        if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m) {
            xx = m->xx, xy = m->xy, yx = m->yx, yy = m->yy;
        } else if ((style & kItalic) && slant == FC_SLANT_ROMAN) {
            xy = kSyntheticShear;
        }
        out.transform = xx != 1 || xy != 0 || yx != 0 || yy != 1;
        auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); };
        out.matrix = FT_Matrix{fixed(xx), fixed(xy), fixed(yx), fixed(yy)};
        FcPatternDestroy(match);
        return out.face != nullptr;
    }

    static void addStyle(FcPattern* pattern, int32_t style) {
        FcPatternAddInteger(pattern, FC_WEIGHT, (style & kBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, (style & kItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    }

    LoadedFace* faceFor(std::string_view family, int32_t style) {
        const std::string key = std::string(family) + "\n" + std::to_string(style & (kBold | kItalic));
        auto it = faces.find(key);
        if (it != faces.end()) return it->second.face ? &it->second : nullptr;
        LoadedFace& entry = faces[key];
        FcPattern* pattern = FcPatternCreate();
        const std::string name(family);
        if (!name.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        addStyle(pattern, style);
        const bool found = matchInto(pattern, style, entry);
        FcPatternDestroy(pattern);
        if (!found) {
            if (warned.insert(name).second)
                std::fprintf(stderr, "lantern: no font found for family \"%s\"; text in it is not drawn\n",
                             name.c_str());
            return nullptr;
        }
        // Tell when the family was not there and another stands in.
        const bool exact = !name.empty() && strcasecmp(entry.family.c_str(), name.c_str()) == 0;
        if (!exact && warned.insert(name).second)
            std::fprintf(stderr, "lantern: font family \"%s\" is not installed; using \"%s\"\n", name.c_str(),
                         entry.family.c_str());
        return &entry;
    }

    // A face that has a glyph for c, for characters the chosen face lacks,
    // in the same style: bold and italic are what the configuration makes
    // of them for that face, as for the main one.
    LoadedFace* fallbackFor(char32_t c, int32_t style) {
        style &= kBold | kItalic;
        auto it = fallbacks.find({c, style});
        if (it != fallbacks.end()) return it->second;
        LoadedFace* found = nullptr;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, static_cast<FcChar32>(c));
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        addStyle(pattern, style);
        auto entry = std::make_unique<LoadedFace>();
        if (matchInto(pattern, style, *entry) && FT_Get_Char_Index(entry->face, c) != 0) {
            const std::string key =
                "\nfallback\n" + std::to_string(static_cast<uint32_t>(c)) + "\n" + std::to_string(style);
            found = &(faces[key] = *entry);
        }
        FcCharSetDestroy(set);
        FcPatternDestroy(pattern);
        fallbacks[{c, style}] = found;
        return found;
    }
};

FreeTypeTextRasteriser::FreeTypeTextRasteriser(std::string fontDirectory) : impl_(std::make_unique<Impl>()) {
    FT_Init_FreeType(&impl_->library);
    if (!fontDirectory.empty()) {
        impl_->config = FcConfigCreate();
        impl_->ownConfig = true;
        // A cache folder of its own, so fontconfig has somewhere to write.
        std::error_code ignored;
        const std::filesystem::path cache =
            std::filesystem::temp_directory_path(ignored) / "lantern-fontconfig";
        const std::string conf = "<fontconfig><cachedir>" + cache.string() + "</cachedir>" +
                                 kSyntheticStyleRules + "</fontconfig>";
        FcConfigParseAndLoadFromMemory(impl_->config, reinterpret_cast<const FcChar8*>(conf.c_str()),
                                       FcFalse);
        FcConfigAppFontAddDir(impl_->config, reinterpret_cast<const FcChar8*>(fontDirectory.c_str()));
    } else {
        impl_->startedFontconfig = FcInit() == FcTrue;
    }
}

FreeTypeTextRasteriser::~FreeTypeTextRasteriser() = default;

std::string FreeTypeTextRasteriser::describeMatch(std::string_view family, int32_t style) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    LoadedFace* face = impl_->faceFor(family, style);
    return face ? face->family + " (" + face->file + ")" : std::string();
}

namespace {

struct Target {
    uint8_t* mask;
    int32_t width, height;

    void cover(int32_t x, int32_t y, uint8_t value) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t& m = mask[static_cast<size_t>(y) * width + x];
        if (value > m) m = value;
    }
    void fillRect(double x0, double x1, double top, double thickness) {
        const int32_t rows = std::max(1, static_cast<int32_t>(std::lround(thickness)));
        const int32_t y0 = static_cast<int32_t>(std::lround(top));
        const int32_t a = static_cast<int32_t>(std::lround(x0)), b = static_cast<int32_t>(std::lround(x1));
        for (int32_t y = y0; y < y0 + rows; ++y)
            for (int32_t x = a; x < b; ++x)
                cover(x, y, 255);
    }
};

// C0 and C1 controls, DEL, and the zero-width format characters (joiners,
// direction marks, variation selectors, the byte-order mark).
bool isInvisible(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xAD;
}

void drawGlyphBitmap(Target& target, const FT_Bitmap& bitmap, int32_t left, int32_t top) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        const int32_t y = top + static_cast<int32_t>(row);
        if (y < 0 || y >= target.height) continue;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            uint8_t value;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            else
                value = src[col];
            if (value) target.cover(left + static_cast<int32_t>(col), y, value);
        }
    }
}

} // namespace

void FreeTypeTextRasteriser::rasterise(const TextRequest& request, uint8_t* mask, int32_t width,
                                       int32_t height) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->library || request.text.empty()) return;
    // Points at 96 dots per inch.
    const double em = static_cast<double>(request.emSizePoints) * 96.0 / 72.0;
    if (!(em >= 1.0 / 64.0) || em > 16384.0) return;
    LoadedFace* main = impl_->faceFor(request.family, request.style);
    if (!main) return;

    const bool mono = request.hint == 1 || request.hint == 2;
    const bool gridFit =
        request.hint == 1 || request.hint == 3 || request.hint == 5 || request.hint < 1 || request.hint > 5;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (!gridFit) loadFlags |= FT_LOAD_NO_HINTING;
    const FT_Render_Mode renderMode = mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    const FT_F26Dot6 size26 = static_cast<FT_F26Dot6>(std::lround(em * 64.0));

    FT_Face face = main->face;
    FT_Set_Char_Size(face, 0, size26, 72, 72);
    const double unit = em / face->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double ascent = (os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender) * unit;
    const double lineSpacing = face->height * unit;
    const double underlinePos = -face->underline_position * unit,
                 underlineSize = face->underline_thickness * unit;
    const double strikePos =
        (os2 && os2->yStrikeoutSize ? os2->yStrikeoutPosition : face->ascender * 0.25) * unit;
    const double strikeSize =
        (os2 && os2->yStrikeoutSize ? os2->yStrikeoutSize : face->underline_thickness) * unit;

    // The advance of a space, for tab stops.
    double spaceAdvance = em / 4.0;
    if (FT_UInt space = FT_Get_Char_Index(face, U' '); space && FT_Load_Glyph(face, space, loadFlags) == 0)
        spaceAdvance = gridFit ? face->glyph->advance.x / 64.0 : face->glyph->linearHoriAdvance / 65536.0;

    Target target{mask, width, height};
    const double startX = request.x + em / 6.0;
    double penX = startX;
    double baseline = request.y + ascent;
    auto finishLine = [&]() {
        if (request.style & kUnderline)
            target.fillRect(startX, penX, baseline + underlinePos - underlineSize / 2, underlineSize);
        if (request.style & kStrikeout)
            target.fillRect(startX, penX, baseline - strikePos - strikeSize / 2, strikeSize);
    };

    for (char32_t c : request.text) {
        if (c == U'\n') {
            finishLine();
            penX = startX;
            baseline += lineSpacing;
            continue;
        }
        if (c == U'\t') {
            // Tab stops every four spaces from the line's start.
            const double stop = 4.0 * spaceAdvance;
            if (stop > 0) penX = startX + (std::floor((penX - startX) / stop + 1e-9) + 1.0) * stop;
            continue;
        }
        // Control and format characters have no picture: nothing is drawn
        // for them (no box of a missing glyph) and the pen stays.
        if (isInvisible(c)) continue;
        LoadedFace* use = main;
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 && c >= 0x20) {
            if (LoadedFace* other = impl_->fallbackFor(c, request.style)) {
                use = other;
                FT_Set_Char_Size(use->face, 0, size26, 72, 72);
                index = FT_Get_Char_Index(use->face, c);
            }
        }
        FT_GlyphSlot slot = use->face->glyph;
        if (FT_Load_Glyph(use->face, index, loadFlags) != 0) continue;
        if (use->transform && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Transform(&slot->outline, &use->matrix);
        if (use->embolden) FT_GlyphSlot_Embolden(slot);
        const double advance = gridFit ? slot->advance.x / 64.0 : slot->linearHoriAdvance / 65536.0;
        // Whole pixels for grid-fitted text; anti-aliased text keeps the
        // fraction by moving the outline before it is rendered.
        double originX = gridFit ? std::round(penX) : std::floor(penX);
        if (!gridFit && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((penX - originX) * 64.0)),
                                 0);
        if (FT_Render_Glyph(slot, renderMode) == 0)
            drawGlyphBitmap(target, slot->bitmap, static_cast<int32_t>(originX) + slot->bitmap_left,
                            static_cast<int32_t>(std::lround(baseline)) - slot->bitmap_top);
        penX += advance;
        if (use != main) FT_Set_Char_Size(face, 0, size26, 72, 72);
    }
    finishLine();
}

TextRasteriser& defaultTextRasteriser() {
    static FreeTypeTextRasteriser instance;
    return instance;
}

} // namespace lantern
