/*
 * Feeds libpng from a byte span and turns its errors into a stored message and a longjmp; one
 * PngMemoryRead is both the error pointer and the io pointer, so it must stay at the same address
 * from startPngRead to endPngRead, with readPngFromMemory called between them.
 */
#include "Operators/Bitmap/PngMemoryRead.h"

#include <cstdio>
#include <cstring>

namespace lantern {

namespace {

void readData(png_structp png, png_bytep out, png_size_t length) {
    auto* read = static_cast<PngMemoryRead*>(png_get_io_ptr(png));
    // Comparing with the bytes left avoids offset + length, which could overflow. png_error does
    // not return, so a short read copies nothing.
    if (length > read->size - read->offset) png_error(png, read->endOfData);
    std::memcpy(out, read->data + read->offset, length);
    read->offset += length;
}

void keepError(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngMemoryRead*>(png_get_error_ptr(png));
    std::snprintf(read->message, sizeof(read->message), "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

} // namespace

bool startPngRead(PngMemoryRead& read, png_error_ptr onWarning) {
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, keepError, onWarning);
    if (!read.png) return false;
    read.info = png_create_info_struct(read.png);
    if (!read.info) {
        png_destroy_read_struct(&read.png, nullptr, nullptr);
        return false;
    }
    return true;
}

void endPngRead(PngMemoryRead& read) {
    if (read.png) png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
}

void readPngFromMemory(PngMemoryRead& read) {
    png_set_read_fn(read.png, &read, readData);
}

void ignorePngWarning(png_structp, png_const_charp) {}

} // namespace lantern
