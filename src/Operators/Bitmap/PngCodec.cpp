/*
 * Decodes, scans and encodes PNG data held in memory, and writes an encoded bitmap to a file.
 * libpng leaves runDecode and runEncode by longjmp on an error, so what needs a destructor lives
 * in a state struct owned by their caller, which frees the libpng objects on both outcomes.
 * decodePng fills a private bitmap and hands it over at the end; scanPng walks the chunks without
 * libpng and without decoding pixels. For both, ok means the stream was read through, and accepted
 * that it is 8-bit RGB or RGBA.
 */
#include "Operators/Bitmap/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "Operators/Bitmap/PngMemoryRead.h"

namespace lantern {

namespace {

// Everything the decoder touches lives here, outside the function that
// calls setjmp: libpng reports errors by longjmp, which must not cross a
// frame with C++ objects to destroy.
struct DecodeState : PngMemoryRead {
    Bitmap* bitmap = nullptr;
    std::vector<uint8_t> scratch; // one row of an image that is read and dropped
    char warning[256] = {0};      // the last warning: often the reason for an error that follows
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = -1, interlace = 0, passes = 1;
    bool accepted = false;
};

// The error pointer is read as a PngMemoryRead first; the cast down requires that the read was
// started with a DecodeState. A new warning replaces the one before and is cut to 255 characters.
void onReadWarning(png_structp png, png_const_charp message) {
    auto* st = static_cast<DecodeState*>(static_cast<PngMemoryRead*>(png_get_error_ptr(png)));
    std::snprintf(st->warning, sizeof(st->warning), "%s", message ? message : "");
}

// Sizes the bitmap (or the scratch row) once the header is known. Runs
// between libpng calls, never inside one; false when memory runs out.
bool prepareRows(DecodeState& st) noexcept {
    st.accepted =
        st.bitDepth == 8 && (st.colorType == PNG_COLOR_TYPE_RGB || st.colorType == PNG_COLOR_TYPE_RGBA);
    // A failed allocation becomes false here and runDecode turns it into png_error, so it takes
    // the same way out as an error found by libpng.
    try {
        if (st.accepted)
            st.bitmap->resize(static_cast<int32_t>(st.width), static_cast<int32_t>(st.height));
        else
            st.scratch.resize(png_get_rowbytes(st.png, st.info));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

png_bytep rowPointer(DecodeState& st, png_uint_32 y) {
    // Rows of an image that is not accepted overwrite one another; they are decoded to check the
    // stream and find its end.
    if (!st.accepted) return st.scratch.data();
    // RGB rows are decoded packed into the start of the bitmap's row and
    // spread to RGBA afterwards.
    return st.bitmap->bytes() + static_cast<size_t>(y) * st.width * 4;
}

// Spreads packed RGB rows to RGBA with alpha 255, back to front in place.
void expandRgb(DecodeState& st) {
    if (!st.accepted || st.colorType != PNG_COLOR_TYPE_RGB) return;
    for (png_uint_32 y = 0; y < st.height; ++y) {
        uint8_t* row = st.bitmap->bytes() + static_cast<size_t>(y) * st.width * 4;
        // Front to back would lose data: the alpha of pixel 0 lands on byte 3, the red of pixel 1.
        // Going backwards, pixel 2 reads bytes 6 to 8 before it writes 8 to 11.
        for (png_uint_32 x = st.width; x-- > 0;) {
            const uint8_t r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
            row[4 * x] = r;
            row[4 * x + 1] = g;
            row[4 * x + 2] = b;
            row[4 * x + 3] = 255;
        }
    }
}

// The setjmp frame: plain locals only.
bool runDecode(DecodeState* st) {
    // A later libpng error returns control to this line with a non-zero value. The pointer st does
    // not change after setjmp, so what it points to stays readable for the caller.
    if (setjmp(png_jmpbuf(st->png))) return false;
    readPngFromMemory(*st);
    // Set before the header is read, so an oversized image fails before prepareRows allocates
    // anything.
    png_set_user_limits(st->png, kMaxBitmapSide, kMaxBitmapSide);
    png_read_info(st->png, st->info);
    png_get_IHDR(st->png, st->info, &st->width, &st->height, &st->bitDepth, &st->colorType, &st->interlace,
                 nullptr, nullptr);
    // The same steps as png_read_png without transforms, with the rows
    // decoded straight into the bitmap.
    st->passes = png_set_interlace_handling(st->png);
    png_read_update_info(st->png, st->info);
    if (!prepareRows(*st)) png_error(st->png, "out of memory for the image");
    // An interlaced image takes 7 passes, which add pixels to rows that must keep the earlier
    // ones. RGB rows therefore stay packed until expandRgb runs after the last pass.
    for (int pass = 0; pass < st->passes; ++pass)
        for (png_uint_32 y = 0; y < st->height; ++y)
            png_read_row(st->png, rowPointer(*st, y), nullptr);
    // Reads on to the end chunk; an error there fails the decode although the rows are complete.
    png_read_end(st->png, nullptr);
    return true;
}

} // namespace

PngDecodeResult decodePng(std::span<const uint8_t> data, Bitmap& out) {
    PngDecodeResult result;
    DecodeState st;
    st.data = data.data();
    st.size = data.size();
    // A decode that fails half-way must not leave a half-written bitmap.
    Bitmap decoded;
    st.bitmap = &decoded;
    if (!startPngRead(st, onReadWarning)) {
        result.error = "libpng could not start";
        return result;
    }
    const bool ok = runDecode(&st);
    endPngRead(st);
    result.width = st.width;
    result.height = st.height;
    result.colorType = st.colorType;
    result.bitDepth = st.bitDepth;
    result.interlace = st.interlace;
    if (!ok) {
        result.error = pngReadError(st);
        if (st.warning[0]) result.error += std::string(" (") + st.warning + ")";
        return result;
    }
    expandRgb(st);
    result.ok = true;
    result.accepted = st.accepted;
    result.consumed = st.offset;
    // An 8-bit greyscale image ends with ok true and accepted false, and out keeps its contents.
    if (st.accepted) out = std::move(decoded);
    return result;
}

PngDecodeResult scanPng(std::span<const uint8_t> data) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto bigEndian = [](const uint8_t* p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    PngDecodeResult result;
    if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) {
        result.error = "not a PNG stream (no PNG signature)";
        return result;
    }
    size_t at = 8;
    bool header = false;
    for (;;) {
        // at never passes data.size(), so the subtraction cannot wrap. 12 bytes are the length,
        // type and checksum of an empty chunk, 4 each.
        if (data.size() - at < 12) {
            result.error = "the data ends inside the PNG stream";
            return result;
        }
        const uint32_t length = bigEndian(data.data() + at);
        const uint8_t* type = data.data() + at + 4;
        // The length is compared with what is left instead of being added to at, so a huge value
        // cannot overflow.
        if (length > 0x7FFFFFFFu || length > data.size() - at - 12) {
            result.error = "the data ends inside the PNG stream";
            return result;
        }
        const uint8_t* body = type + 4;
        if (!header) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
                result.error = "IHDR: missing or of the wrong size";
                return result;
            }
            result.width = bigEndian(body);
            result.height = bigEndian(body + 4);
            result.bitDepth = body[8];
            result.colorType = body[9];
            result.interlace = body[12];
            if (result.width == 0 || result.height == 0) {
                result.error = "Image width or height is zero in IHDR";
                return result;
            }
            if (result.width > uint32_t(kMaxBitmapSide) || result.height > uint32_t(kMaxBitmapSide)) {
                result.error = "Image width or height exceeds user limit in IHDR";
                return result;
            }
            header = true;
        }
        // Moves past the chunk before the test for IEND, so consumed includes it: the 13-byte IHDR
        // takes at from 8 to 33. Checksums are skipped, not compared.
        at += 12 + size_t(length);
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    result.ok = true;
    // The same rule as in prepareRows; the two must change together.
    result.accepted = result.bitDepth == 8 &&
                      (result.colorType == PNG_COLOR_TYPE_RGB || result.colorType == PNG_COLOR_TYPE_RGBA);
    result.consumed = at;
    return result;
}

namespace {

struct EncodeState {
    std::vector<uint8_t>* out = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    const Bitmap* bitmap = nullptr;
    std::vector<png_bytep> rows;
    PngEffort effort = PngEffort::Small;
};

void writeData(png_structp png, png_bytep data, png_size_t length) {
    auto* st = static_cast<EncodeState*>(png_get_io_ptr(png));
    st->out->insert(st->out->end(), data, data + length);
}

// Supplied so that libpng does not fall back on its own flush, which takes the io pointer for a
// FILE.
void flushData(png_structp) {}

// Must not return to libpng. The message is dropped, so callers learn just that encoding failed.
void onWriteError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

bool runEncode(EncodeState* st) {
    if (setjmp(png_jmpbuf(st->png))) return false;
    png_set_write_fn(st->png, st, writeData, flushData);
    png_set_IHDR(st->png, st->info, static_cast<png_uint_32>(st->bitmap->width()),
                 static_cast<png_uint_32>(st->bitmap->height()), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (st->effort == PngEffort::Fast) {
        png_set_compression_level(st->png, 1);
        png_set_filter(st->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_set_rows(st->png, st->info, st->rows.data());
    png_write_png(st->png, st->info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> encodePng(const Bitmap& bitmap, PngEffort effort) {
    std::vector<uint8_t> out;
    if (bitmap.empty()) return out;
    EncodeState st;
    st.effort = effort;
    st.out = &out;
    st.bitmap = &bitmap;
    st.rows.resize(bitmap.height());
    // libpng's row type is not const, hence the cast; writing with the identity transform only
    // reads the rows.
    for (int32_t y = 0; y < bitmap.height(); ++y)
        st.rows[y] = const_cast<png_bytep>(reinterpret_cast<const uint8_t*>(bitmap.row(y)));
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onWriteError, ignorePngWarning);
    if (!st.png) return {};
    st.info = png_create_info_struct(st.png);
    if (!st.info) {
        png_destroy_write_struct(&st.png, nullptr);
        return {};
    }
    const bool ok = runEncode(&st);
    png_destroy_write_struct(&st.png, &st.info);
    // Drops the bytes written before the error, so an empty vector stands for failure. An empty
    // bitmap gives the same result, which is why writePngFile tests for it first.
    if (!ok) out.clear();
    return out;
}

bool writePngFile(const Bitmap& bitmap, const std::string& path, std::string& error, PngEffort effort) {
    if (bitmap.empty()) {
        error = "the bitmap is empty (0 x 0); PNG cannot hold it";
        return false;
    }
    std::vector<uint8_t> png = encodePng(bitmap, effort);
    if (png.empty()) {
        error = "PNG encoding failed";
        return false;
    }
    // Opened once encoding has succeeded, so a failed encode leaves an existing file as it was.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot open for writing: " + std::string(std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closed whatever fwrite returned. Buffered data may be written out here, so a full disk can
    // show up as a failed close.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "write failed: " + std::string(std::strerror(errno));
        // What was begun is no picture; a device written to stays.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        return false;
    }
    return true;
}

} // namespace lantern
