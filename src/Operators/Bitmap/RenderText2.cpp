/*
 * Copies the background, lets the rasteriser write glyph coverage into a mask, then blends the
 * text colour through that mask pixel by pixel. Separately, sameAsLastComputation snapshots the
 * inputs and compares them with the previous snapshot. A value newly read in compute must
 * therefore join Inputs as well, or a change to it would go unnoticed.
 */
#include "Operators/Bitmap/RenderText2.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Text/StoredText.h"

namespace lantern {

RenderText2::RenderText2(int32_t width, int32_t height) : BitmapOperator(width, height) {}

std::u32string textRange(std::string_view text, int32_t first, int32_t end) {
    // Ranges count characters: bytes of a Windows-1252 text, code points
    // of a UTF-8 one.
    std::u32string characters = decodeStoredText(text);
    const int32_t length = static_cast<int32_t>(std::min<size_t>(characters.size(), INT32_MAX));
    end = std::min(end, length);
    // After these steps first lies within the text, so substr cannot throw. For 5 characters, the
    // range 8 to 20 becomes 5 to 5 and is empty, while -3 to 2 gives the first two.
    if (end < first) first = end;
    if (first < 0) first = 0;
    const int32_t count = std::max(end - first, 0);
    return characters.substr(static_cast<size_t>(first), static_cast<size_t>(count));
}

uint32_t blendCoverage(uint32_t pixel, uint32_t color, uint32_t coverage) {
    // Source alpha and the result alpha in 0..255, rounded.
    const uint32_t sa = (alphaOf(color) * coverage + 127) / 255;
    // Leaving here also keeps the divisor below from being zero.
    if (sa == 0) return pixel;
    const uint32_t da = alphaOf(pixel);
    const uint32_t keep = da * (255 - sa);    // destination weight x 255
    const uint32_t outA255 = sa * 255 + keep; // result alpha x 255
    if (outA255 == 0) return 0;
    uint32_t ch[3];
    for (int c = 0; c < 3; ++c)
        ch[c] = (channelOf(color, c) * sa * 255 + channelOf(pixel, c) * keep + outA255 / 2) / outA255;
    // Dividing by the result alpha keeps the colour straight. White at coverage 128 over opaque
    // black has sa 128 and keep 32385, so outA255 is 65025: each channel becomes 128 and alpha
    // stays 255.
    return packPixel(ch[0], ch[1], ch[2], (outA255 + 127) / 255);
}

bool RenderText2::sameAsLastComputation() {
    Inputs now;
    const auto pos = position.getComponents();
    now.position = {pos[0], pos[1]};
    now.color = packColor(color.getComponents());
    now.points = size.getValue();
    now.family = std::string(font.getValue().view());
    now.style = style.getValue();
    now.hint = hint.getValue();
    const auto r = range.getComponents();
    now.range = {r[0], r[1]};
    now.text = std::string(text.getValue().view());
    // Pulling and resizing come first, since the content version and the dimensions are read
    // afterwards.
    pullInput(0);
    resize();
    now.background = bitmapInput(0);
    now.backgroundContent = now.background ? now.background->contentVersion() : 0;
    now.width = bitmap_.width();
    now.height = bitmap_.height();
    // The rasteriser in effect is recorded, so null and an explicit default compare equal.
    now.rasteriser = rasteriser_ ? rasteriser_ : &defaultTextRasteriser();
    const bool same = lastInputs_ && *lastInputs_ == now;
    // Stored even when the inputs differ, so a second call without changes returns true.
    lastInputs_ = std::move(now);
    return same;
}

void RenderText2::compute() {
    const auto pos = position.getComponents();
    const uint32_t colorWord = packColor(color.getComponents());
    const int32_t points = size.getValue();
    const SimpleString family = font.getValue();
    const int32_t styleBits = style.getValue();
    const int32_t hintValue = hint.getValue() + 1;
    const auto r = range.getComponents();
    const SimpleString content = text.getValue();
    Bitmap* source = pullInput(0);
    resize();
    const int32_t w = bitmap_.width(), h = bitmap_.height();
    if (bitmap_.empty()) return;
    if (source && source->width() == w && source->height() == h)
        std::memcpy(bitmap_.pixels(), source->pixels(), bitmap_.pixelCount() * 4);
    else
        bitmap_.fill(0);

    const std::u32string characters = textRange(content.view(), r[0], r[1]);
    if (characters.empty()) return;

    TextRequest request;
    // fontconfig takes family names in UTF-8.
    const std::string familyName = encodeUtf8(decodeStoredText(family.view()));
    // The request holds only views; familyName and characters must outlive the rasterise call.
    request.family = familyName;
    // 64 points at height 512 give an em size of 128.
    request.emSizePoints = static_cast<float>(static_cast<double>(points) * h / 256.0);
    request.style = styleBits;
    request.hint = hintValue;
    request.text = characters;
    request.x = static_cast<float>(static_cast<double>(pos[0]) * w / 256.0);
    request.y = static_cast<float>(static_cast<double>(pos[1]) * h / 256.0);

    // Cleared each time because the rasteriser keeps the larger value, so old coverage would show
    // through.
    mask_.assign(bitmap_.pixelCount(), 0);
    TextRasteriser& raster = rasteriser_ ? *rasteriser_ : defaultTextRasteriser();
    raster.rasterise(request, mask_.data(), w, h);
    uint32_t* px = bitmap_.pixels();
    for (size_t i = 0; i < mask_.size(); ++i)
        if (mask_[i]) px[i] = blendCoverage(px[i], colorWord, mask_[i]);
}

} // namespace lantern
