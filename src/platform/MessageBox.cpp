/*
 * Prints a message to stderr and flushes it before any box opens, because the box blocks until it
 * is dismissed. Boxes stay off until setMessageBoxesEnabled(true), and even then need a real
 * display.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace lantern {

namespace {
bool boxesEnabled = false;
}

void setMessageBoxesEnabled(bool enabled) {
    boxesEnabled = enabled;
}
bool messageBoxesEnabled() {
    return boxesEnabled;
}

bool haveRealDisplay() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void showError(const std::string& text) {
    std::string line = text;
    // The format adds its own newline, so "failed\n\n" prints as one line; the box still gets the
    // text unchanged.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    std::fprintf(stderr, "lantern: %s\n", line.c_str());
    std::fflush(stderr);
    if (boxesEnabled && haveRealDisplay())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr);
}

void showError(const std::string& text, const std::string& hint) {
    std::fputs(text.c_str(), stderr);
    // Ends the line only if the text does not, so the hint starts on a fresh one.
    if (!text.ends_with('\n')) std::fputc('\n', stderr);
    if (!hint.empty()) std::fprintf(stderr, "lantern: %s\n", hint.c_str());
    std::fflush(stderr);
    if (boxesEnabled && haveRealDisplay())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr);
}

} // namespace lantern
