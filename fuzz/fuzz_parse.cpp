// Inflated scene bytes (no zlib checksum in the way): the structural reader
// must give back exactly the bytes it read, and the loader must agree with
// it on what is valid.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lantern::fuzz::setFuzzLimits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantern;
    std::span<const uint8_t> bytes(data, size);
    bool parsed = false;
    try {
        SceneFile scene = parseScene(bytes);
        parsed = true;
        if (serializeScene(scene) != std::vector<uint8_t>(bytes.begin(), bytes.end())) {
            std::fprintf(stderr, "parse then serialize changed the bytes\n");
            std::abort();
        }
    } catch (const FormatError&) {
    }
    (void)parsed;
    fuzz::loadAndSettle(bytes, true);
    return 0;
}
