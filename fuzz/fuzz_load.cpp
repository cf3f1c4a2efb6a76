// The whole load of a data.bin: inflate, read, create, wire, link, and the
// player's settle step for every root that needs no GL.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lantern::fuzz::setFuzzLimits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lantern::fuzz::loadAndSettle({data, size}, false);
    return 0;
}
