#pragma once
// The text rasteriser behind RenderText2: turns a line of text into
// coverage (how much of each pixel the glyphs cover). The bitmap family sees
// only this interface; the FreeType + fontconfig implementation lives in
// textraster/ (TextRasteriserFreeType), and tests may supply their own.

#include <cstdint>
#include <string>
#include <string_view>

namespace lantern {

struct TextRequest {
    std::string_view family; // font family name, matched by the implementation
    float emSizePoints = 0;  // em size in points, at 96 dots per inch
    int32_t style = 0;       // bits: bold 1, italic 2, underline 4, strikeout 8
    int32_t hint = 0; // rendering hint: 1-2 monochrome (1 grid-fitted), 3-5 anti-aliased (3, 5 grid-fitted)
    std::u32string_view text; // the characters to draw, on one line per '\n'
    float x = 0, y = 0;       // top left of the first line's box, in pixels
};

class TextRasteriser {
  public:
    virtual ~TextRasteriser() = default;
    // Adds the text's coverage (0 none .. 255 full) into mask, a width x
    // height array with row 0 at the top, keeping the larger value where
    // glyphs overlap. Nothing outside the mask is touched.
    virtual void rasterise(const TextRequest& request, uint8_t* mask, int32_t width, int32_t height) = 0;
};

// Draws nothing: for tools and tests that must not depend on fonts.
class NullTextRasteriser : public TextRasteriser {
  public:
    void rasterise(const TextRequest&, uint8_t*, int32_t, int32_t) override {}
};

// The process-wide rasteriser (FreeType + fontconfig), made on first use.
TextRasteriser& defaultTextRasteriser();

} // namespace lantern
