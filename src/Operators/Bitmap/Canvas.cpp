/*
 * Fills a bitmap with one colour at a size taken from the record. The size fields come before the
 * parameters, so they must be read first to keep the reader in step.
 */
#include "Operators/Bitmap/Canvas.h"

#include <string>

#include "Operators/Bitmap/PixelMath.h"
#include "core/ByteReader.h"

namespace lantern {

Vector2Int readBitmapSizeFields(ByteReader& reader) {
    Vector2Int size;
    // Taken before either read, so the error points at the width field even when only the height
    // is too large.
    const size_t at = reader.offset();
    size.x = reader.readInt32("bitmap width");
    size.y = reader.readInt32("bitmap height");
    if (size.x > kMaxBitmapSide || size.y > kMaxBitmapSide)
        reader.failAt(at, ErrorCode::BadCount,
                      "expected a bitmap size of at most " + std::to_string(kMaxBitmapSide) + " x " +
                          std::to_string(kMaxBitmapSide) + ", found " + std::to_string(size.x) + " x " +
                          std::to_string(size.y));
    return size;
}

Canvas::Canvas(int32_t width, int32_t height) : BitmapOperator(width, height) {}

void Canvas::readParameters(ByteReader& reader) {
    Vector2Int size = readBitmapSizeFields(reader);
    bitmap_.resize(size.x, size.y);
    BitmapOperator::readParameters(reader);
}

void Canvas::compute() {
    bitmap_.fill(packColor(fill.getComponents()));
}

} // namespace lantern
