// The PNG record of an embedded image.
#include "Operators/Bitmap/PngCodec.h"
#include "scenefile/SceneFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantern;
    std::span<const uint8_t> bytes(data, size);
    (void)pngStreamLength(bytes);
    Bitmap bitmap;
    PngDecodeResult result = decodePng(bytes, bitmap);
    if (result.accepted && !bitmap.empty()) {
        // What decodes encodes and decodes back to the same pixels.
        Bitmap again;
        std::vector<uint8_t> png = encodePng(bitmap);
        if (!decodePng(png, again).accepted || again.width() != bitmap.width() ||
            !std::equal(bitmap.pixels(), bitmap.pixels() + bitmap.pixelCount(), again.pixels()))
            __builtin_trap();
    }
    return 0;
}
