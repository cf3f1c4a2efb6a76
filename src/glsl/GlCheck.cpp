/*
 * Drains pending GL errors at each check and keeps the first site that found one until
 * resetGlErrors().
 */
#include "glsl/GlCheck.h"

#include <cstdio>

namespace lantern {

namespace {

#if defined(LANTERN_GL_CHECKS) || !defined(NDEBUG)
bool checksEnabled = true;
#else
bool checksEnabled = false;
#endif

GlErrorSite firstSite;

// A lost context keeps reporting GL_CONTEXT_LOST; the bound keeps the
// drain finite.
constexpr int kMaxErrorsRead = 32;

} // namespace

void setGlChecksEnabled(bool enabled) {
    checksEnabled = enabled;
}

bool glChecksEnabled() {
    return checksEnabled;
}

void checkGlErrors(const char* file, int line) {
    for (int i = 0; i < kMaxErrorsRead; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) return;
        // Goes on reading instead of returning: errors left pending would be reported by a later
        // check, under the wrong site, once the record has been reset.
        if (firstSite.file) continue;
        firstSite = {file, line, error};
        std::fprintf(stderr, "%s:%d: GL error 0x%04X\n", file, line, error);
    }
}

GlErrorSite firstGlError() {
    return firstSite;
}

void resetGlErrors() {
    firstSite = {};
}

} // namespace lantern
