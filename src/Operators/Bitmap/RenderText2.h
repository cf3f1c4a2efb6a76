#pragma once
// RenderText2 (type 17): draws a range of a text in a font, size, style and
// colour into a bitmap, over the pixels of input 0 or over transparent
// black. Texts are Windows-1252, as the files were written, or UTF-8 after a
// byte-order mark; characters the font lacks come from fallback fonts.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Operators/Bitmap/BitmapOperator.h"
#include "Operators/Bitmap/TextRasteriser.h"
#include "core/CompositeOperators.h"

namespace lantern {

class RenderText2 : public BitmapOperator {
  public:
    RenderText2(int32_t width, int32_t height);
    static constexpr int32_t kTypeId = 17;
    int32_t typeId() const override { return kTypeId; }

    Vector2IntOperator& position = addParameter<Vector2IntOperator>(); // 1/256 of width and height
    ColorOperator& color = addParameter<ColorOperator>();
    IntOperator& size = addParameter<IntOperator>(); // points, in 1/256 of the height
    StringOperator& font = addParameter<StringOperator>();
    IntOperator& style = addParameter<IntOperator>(); // bold 1, italic 2, underline 4, strikeout 8
    IntOperator& hint = addParameter<IntOperator>();  // rendering hint minus one (0..4)
    Vector2IntOperator& range = addParameter<Vector2IntOperator>(); // first, end (characters)
    StringOperator& text = addParameter<StringOperator>();

    // Replaces the default rasteriser (null: back to the default).
    void setRasteriser(TextRasteriser* rasteriser) { rasteriser_ = rasteriser; }

  protected:
    void compute() override;
    // The same text, parameters, size, rasteriser and background pixels
    // as at the last computation.
    bool sameAsLastComputation() override;

  private:
    // Everything a computation reads.
    struct Inputs {
        std::array<int32_t, 2> position;
        uint32_t color;
        int32_t points, style, hint;
        std::array<int32_t, 2> range;
        std::string family, text;
        const BitmapOperator* background;
        uint64_t backgroundContent;
        int32_t width, height;
        const TextRasteriser* rasteriser;
        bool operator==(const Inputs&) const = default;
    };
    std::optional<Inputs> lastInputs_;

    TextRasteriser* rasteriser_ = nullptr;
    std::vector<uint8_t> mask_;
};

// The characters drawn for a text and range: first = range.x, end =
// min(range.y, length); end < first moves first to end; first < 0 becomes 0;
// count = max(end - first, 0) characters from first. A stored text is
// Windows-1252, or UTF-8 after a byte-order mark (Operators/Text/StoredText.h);
// lengths and positions count characters either way.
std::u32string textRange(std::string_view text, int32_t first, int32_t end);

// Composites a colour with coverage over an RGBA pixel (straight alpha,
// source over): the text's alpha is colour alpha x coverage.
uint32_t blendCoverage(uint32_t pixel, uint32_t color, uint32_t coverage);

} // namespace lantern
