// Scene text: the compiler either reports an error with a place or makes a
// file that the reader accepts and that decompiles to text compiling back
// to the same bytes.
#include <string_view>

#include "FuzzSupport.h"
#include "authoring/AuthoringError.h"
#include "authoring/SceneCompiler.h"
#include "authoring/SceneDecompiler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lantern::fuzz::setFuzzLimits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantern;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes;
    try {
        bytes = compileScene(text, CompileOptions{}).inflated();
    } catch (const AuthoringError&) {
        return 0;
    }
    try {
        SceneFile scene = parseScene(bytes);
        std::string back = decompileScene(scene, "fuzz.yaml");
        if (compileScene(back, CompileOptions{}).inflated() != bytes) __builtin_trap();
    } catch (const FormatError&) {
        // The compiler checks names, the reader counts and ids: a compiled
        // file the reader refuses is a compiler fault.
        __builtin_trap();
    } catch (const AuthoringError&) {
        __builtin_trap();
    }
    return 0;
}
