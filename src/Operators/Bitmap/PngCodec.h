#pragma once
// PNG in and out of bitmaps, with libpng.
//
// decodePng reads one PNG stream from the start of data, exactly as far as
// the stream goes (through its IEND chunk), with no transforms: 8-bit RGB
// and RGBA images fill the bitmap; every other kind is read through (so the
// caller learns where it ends) and leaves the bitmap alone.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Operators/Bitmap/Bitmap.h"

namespace lantern {

struct PngDecodeResult {
    bool ok = false;       // false: libpng rejected the stream (see error)
    bool accepted = false; // 8-bit RGB or RGBA: the bitmap holds the image
    size_t consumed = 0;   // bytes the stream used, when ok
    uint32_t width = 0, height = 0;
    int colorType = -1, bitDepth = 0, interlace = 0;
    std::string error;
};

// Images wider or higher than kMaxBitmapSide are rejected like broken ones.
PngDecodeResult decodePng(std::span<const uint8_t> data, Bitmap& out);

// The stream's structure without its pixels: the chunks from the
// signature through IEND (lengths and types; CRCs and compressed data are
// not examined) and the IHDR fields. ok, accepted (8-bit RGB or RGBA),
// consumed and the header fields as decodePng would give them for a sound
// stream; a side of 0 or over kMaxBitmapSide is an error, as there.
PngDecodeResult scanPng(std::span<const uint8_t> data);

// How hard the encoder works on the size: Small for images kept as they
// are, Fast for rendered frames written by the hundred (zlib's fastest
// level and one row filter: several times faster, files somewhat larger).
enum class PngEffort { Small, Fast };

// An RGBA PNG of the bitmap; empty on failure (an empty bitmap cannot be
// written: PNG has no 0 x 0 image).
std::vector<uint8_t> encodePng(const Bitmap& bitmap, PngEffort effort = PngEffort::Small);
// encodePng to a file; false (and a message) on failure.
bool writePngFile(const Bitmap& bitmap, const std::string& path, std::string& error,
                  PngEffort effort = PngEffort::Small);

} // namespace lantern
