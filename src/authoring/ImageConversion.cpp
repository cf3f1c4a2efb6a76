#include "authoring/ImageConversion.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Bitmap/PngMemoryRead.h"

namespace lantern {

namespace {

// libpng reports errors by longjmp: everything the decoder touches lives
// here, outside the frame that calls setjmp.
struct ConvertState : PngMemoryRead {
    Bitmap* bitmap = nullptr;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = -1;
    bool transparency = false;
};

// Sizes the bitmap between libpng calls; false when memory runs out.
bool sizeBitmap(ConvertState& st) noexcept {
    try {
        st.bitmap->resize(static_cast<int32_t>(st.width), static_cast<int32_t>(st.height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The setjmp frame: plain locals only.
bool runConvert(ConvertState* st) {
    if (setjmp(png_jmpbuf(st->png))) return false;
    readPngFromMemory(*st);
    png_set_user_limits(st->png, kMaxBitmapSide, kMaxBitmapSide);
    png_read_info(st->png, st->info);
    png_get_IHDR(st->png, st->info, &st->width, &st->height, &st->bitDepth, &st->colorType, nullptr, nullptr,
                 nullptr);
    st->transparency = png_get_valid(st->png, st->info, PNG_INFO_tRNS) != 0;
    // Every kind to 8-bit RGBA: palette and small grey depths expand,
    // tRNS becomes alpha, 16 bits scale down, grey becomes RGB and images
    // without alpha get an opaque one.
    png_set_expand(st->png);
    png_set_scale_16(st->png);
    png_set_gray_to_rgb(st->png);
    png_set_add_alpha(st->png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(st->png);
    png_read_update_info(st->png, st->info);
    if (png_get_rowbytes(st->png, st->info) != size_t(st->width) * 4)
        png_error(st->png, "the image does not convert to 8-bit RGBA");
    if (!sizeBitmap(*st)) png_error(st->png, "out of memory for the image");
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < st->height; ++y)
            png_read_row(st->png, st->bitmap->bytes() + size_t(y) * st->width * 4, nullptr);
    png_read_end(st->png, nullptr);
    return true;
}

} // namespace

ConvertedPng pngForPlayer(std::span<const uint8_t> png) {
    ConvertedPng result;
    Bitmap bitmap;
    ConvertState st;
    st.data = png.data();
    st.size = png.size();
    st.bitmap = &bitmap;
    st.endOfData = "the file ends inside the image";
    if (!startPngRead(st, ignorePngWarning)) {
        result.error = "libpng could not start";
        return result;
    }
    const bool ok = runConvert(&st);
    endPngRead(st);
    if (!ok) {
        result.error = pngReadError(st);
        return result;
    }
    const bool shownAsIs = st.bitDepth == 8 && (st.colorType == PNG_COLOR_TYPE_RGBA ||
                                                (st.colorType == PNG_COLOR_TYPE_RGB && !st.transparency));
    if (shownAsIs) {
        result.bytes.assign(png.begin(), png.end());
        return result;
    }
    result.bytes = encodePng(bitmap);
    if (result.bytes.empty()) {
        result.error = "the converted image could not be encoded";
        return result;
    }
    result.converted = true;
    return result;
}

} // namespace lantern
