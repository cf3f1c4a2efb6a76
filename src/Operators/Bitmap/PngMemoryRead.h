#pragma once

// The part every libpng decode from memory shares: the read callback over
// a byte span, the error callback that keeps libpng's message, and the
// start and end of a read struct. libpng reports errors by longjmp, so
// this lives in the caller's state outside the frame that calls setjmp.

#include <png.h>

#include <cstddef>
#include <cstdint>

namespace lantern {

struct PngMemoryRead {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    const char* endOfData = "the data ends inside the PNG stream"; // the error of a short read
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = {0};
};

// Makes the read struct and its info, with `onWarning` called on warnings
// (it gets this PngMemoryRead from png_get_error_ptr); false when libpng
// cannot start, with nothing left to free.
bool startPngRead(PngMemoryRead& read, png_error_ptr onWarning);

// Frees what startPngRead made.
void endPngRead(PngMemoryRead& read);

// Points libpng's input at read.data; for the setjmp frame.
void readPngFromMemory(PngMemoryRead& read);

// A warning callback that drops the warning.
void ignorePngWarning(png_structp, png_const_charp);

// The message of a failed read.
inline const char* pngReadError(const PngMemoryRead& read) {
    return read.message[0] ? read.message : "libpng error";
}

} // namespace lantern
