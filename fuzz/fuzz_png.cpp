// The PNG record of an embedded image, and an image file compile converts.
#include "Operators/Bitmap/PngCodec.h"
#include "authoring/ImageConversion.h"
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
    // Reading the structure alone agrees with a decode about every stream
    // the decoder takes: where it ends and what its header says.
    const PngDecodeResult scan = scanPng(bytes);
    if (result.ok && (!scan.ok || scan.consumed != result.consumed || scan.width != result.width ||
                      scan.height != result.height || scan.colorType != result.colorType ||
                      scan.bitDepth != result.bitDepth || scan.accepted != result.accepted))
        __builtin_trap();
    // What compile stores for an image file is an image the player shows,
    // of the same size (small images only: a conversion holds RGBA pixels).
    if (scan.ok && uint64_t(scan.width) * scan.height <= (uint64_t(1) << 20)) {
        ConvertedPng shown = pngForPlayer(bytes);
        if (shown.error.empty()) {
            Bitmap stored;
            const PngDecodeResult back = decodePng(shown.bytes, stored);
            if (!back.accepted || back.width != scan.width || back.height != scan.height) __builtin_trap();
        }
    }
    return 0;
}
