#pragma once
// GL error checks. GL keeps an error quietly until someone asks, and the
// player never asks, so a wrong call shows up later as a wrong
// picture far from its cause. LANTERN_GL_CHECK() asks at the end of each
// pass and remembers the first place that found an error, so the report
// names the pass that caused it.
//
// The checks are on by default in debug builds (those without NDEBUG, like
// assert) and in builds with LANTERN_GL_CHECKS defined; the GL test
// fixture switches them on at run time. When they are off a check costs
// one test of a flag and reads no GL state.

#include <GL/gl.h>

namespace lantern {

// Where a check first found an error; file is null while none was found.
struct GlErrorSite {
    const char* file = nullptr;
    int line = 0;
    GLenum error = GL_NO_ERROR;
};

void setGlChecksEnabled(bool enabled);
bool glChecksEnabled();

// Reads and clears every pending GL error. The first site that finds one
// is kept and printed to stderr; later ones are cleared silently, because
// they usually follow from the first.
void checkGlErrors(const char* file, int line);

// The first site that found an error since the last reset.
GlErrorSite firstGlError();
void resetGlErrors();

} // namespace lantern

#define LANTERN_GL_CHECK()                                                                                   \
    do {                                                                                                     \
        if (::lantern::glChecksEnabled()) ::lantern::checkGlErrors(__FILE__, __LINE__);                      \
    } while (0)
