#pragma once
// Runs a test on SDL's X11 video driver (under xvfb-run) instead of the
// offscreen one the GL test program starts with.

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace lantern::test {

// Switches SDL to the X11 driver for one test; false when no X server.
inline bool startX11Video(std::string& why) {
    if (!std::getenv("DISPLAY")) {
        why = "no DISPLAY: run under xvfb-run -a";
        return false;
    }
    SDL_setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) {
        why = std::string("video driver is ") + (driver ? driver : "none");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

} // namespace lantern::test
