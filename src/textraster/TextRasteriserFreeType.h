#pragma once
// The text rasteriser on FreeType and fontconfig. No FreeType or fontconfig
// header here: the bitmap family includes only TextRasteriser.h, and tests
// include this to pin a font directory.
//
// Family names are matched with fontconfig ("Arial" finds its metric twin
// Liberation Sans when installed); a family that is not there falls back to
// the default sans font, said once per family on stderr. Bold and italic go
// to weight and slant; where the face lacks them, what fontconfig makes of
// the match (emboldening, a shearing matrix) is applied, to the main face
// and to the faces of fallback glyphs alike. Underline and strikeout are
// drawn from the face's own metrics. Tabs advance to stops every four
// spaces; control and zero-width characters draw nothing. Like the drawing this
// replaces, the first line's box starts at the given point: the baseline
// lies one cell ascent below it, and 1/6 em of padding comes before the
// first character.

#include <memory>
#include <string>
#include <string_view>

#include "Operators/Bitmap/TextRasteriser.h"

namespace lantern {

class FreeTypeTextRasteriser : public TextRasteriser {
  public:
    // An empty directory: the system's fonts through the fontconfig
    // configuration (FONTCONFIG_FILE is honoured). Otherwise only the font
    // files in that directory.
    explicit FreeTypeTextRasteriser(std::string fontDirectory = {});
    ~FreeTypeTextRasteriser() override;

    void rasterise(const TextRequest& request, uint8_t* mask, int32_t width, int32_t height) override;

    // The font a family and style resolve to: "Family Name (file)".
    std::string describeMatch(std::string_view family, int32_t style);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lantern
