/*
 * Fills the bitmap from a PNG in the record, or only scans the stream while a thread-local flag is
 * set. Each HeadersOnly restores the flag value it found, so nested scopes work.
 */
#include "Operators/Bitmap/ExternalBitmap.h"

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/PngCodec.h"
#include "core/ByteReader.h"

namespace lantern {

namespace {
thread_local bool tHeadersOnly = false;
} // namespace

ExternalBitmap::HeadersOnly::HeadersOnly() : previous_(tHeadersOnly) {
    tHeadersOnly = true;
}

ExternalBitmap::HeadersOnly::~HeadersOnly() {
    tHeadersOnly = previous_;
}

ExternalBitmap::ExternalBitmap() : BitmapOperator(kDefaultBitmapSize.x, kDefaultBitmapSize.y) {
    bitmap_.fill(packPixel(255, 0, 0, 255));
}

void ExternalBitmap::readParameters(ByteReader& reader) {
    const auto rest = reader.data().subspan(reader.offset());
    PngDecodeResult png = tHeadersOnly ? scanPng(rest) : decodePng(rest, bitmap_);
    // Failing before readBytes moves the cursor leaves the error at the record's offset.
    if (!png.ok) reader.fail(ErrorCode::BadImage, "PNG image rejected: " + png.error);
    reader.readBytes(png.consumed, "PNG image");
}

} // namespace lantern
