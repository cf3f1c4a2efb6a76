#include "platform/SdlLog.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace lantern {

namespace {

bool verbose = false;

void sdlOutput(void*, int, SDL_LogPriority, const char* message) {
    if (verbose) std::fprintf(stderr, "SDL: %s\n", message);
}

void waylandOutput(const char* format, va_list args) {
    if (!verbose) return;
    std::fputs("wayland: ", stderr);
    std::vfprintf(stderr, format, args);
}

} // namespace

void quietSdlLog() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SDL_LogSetOutputFunction(sdlOutput, nullptr);
    // SDL opens the Wayland client library itself when it probes for a
    // compositor; opened first here and kept open, it is the same library
    // then, with this handler for its messages.
    if (void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL)) {
        using SetHandler = void (*)(void (*)(const char*, va_list));
        if (auto set = reinterpret_cast<SetHandler>(dlsym(wayland, "wl_log_set_handler_client")))
            set(waylandOutput);
    }
}

void setSdlLogVerbose(bool on) {
    verbose = on;
}

bool sdlLogVerbose() {
    return verbose;
}

} // namespace lantern
