// Linked into the GL test programs of a sanitizer build only.
//
// Mesa keeps allocations of its own (the DRI screen, its shader cache,
// LLVM's JIT state, the EGL and GLX vendor's display lists) in the globals
// of its libraries until the process ends, and those libraries are unloaded
// when the last EGL or GLX display closes. Once they are gone,
// LeakSanitizer finds the blocks unreferenced and cannot even name the code
// that made them. Opening the libraries once more with RTLD_NODELETE keeps
// them mapped: their globals still point at the blocks, so those stay
// reachable, and every leak lantern itself makes is still reported.
#include <dlfcn.h>

#include <cstdio>

namespace {

struct KeepGlDriverLoaded {
    KeepGlDriverLoaded() {
        // Every DRI driver name of a Mesa build is a link to one file, so
        // holding this one holds whichever name the loader opens.
        const char* const libraries[] = {LANTERN_DRI_DRIVER, "libEGL_mesa.so.0", "libGLX_mesa.so.0"};
        for (const char* library : libraries)
            if (!dlopen(library, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE))
                std::fprintf(stderr, "cannot keep %s loaded: %s\n", library, dlerror());
    }
} keep;

} // namespace
