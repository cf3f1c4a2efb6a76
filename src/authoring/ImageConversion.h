#pragma once
// PNG files a scene names are stored in the form the player shows: 8-bit
// RGB or RGBA. Palette, grey, grey with alpha and 16-bit images (the usual
// kinds of icons and textures) are decoded here and stored again as 8-bit
// RGBA, with tRNS transparency kept as alpha, so they never reach the
// player as the red square it shows for other kinds.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lantern {

struct ConvertedPng {
    std::vector<uint8_t> bytes; // the PNG to store
    bool converted = false;     // false: bytes are the input, unchanged
    std::string error;          // set when the image cannot be decoded
};

// The image as the player shows it: 8-bit RGBA, or the input bytes
// unchanged when it is 8-bit RGBA, or 8-bit RGB without tRNS, already.
// The input is decoded completely either way, so a damaged image is
// refused (error set, bytes empty) rather than stored.
ConvertedPng pngForPlayer(std::span<const uint8_t> png);

} // namespace lantern
