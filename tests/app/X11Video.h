#pragma once
// Runs a test on SDL's X11 video driver instead of the offscreen one the
// GL test program starts with. Each test process gets an Xvfb server of
// its own: pointer and keyboard are one per server, so window tests that
// run in parallel on a shared display would steal each other's input.
// Without Xvfb the display in DISPLAY (xvfb-run's) is used.

#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace lantern::test {

class PrivateXServer {
  public:
    static PrivateXServer& instance() {
        static PrivateXServer server;
        return server;
    }
    // The display name, starting the server on first use; empty when it
    // cannot be started.
    const std::string& display() {
        if (!tried_) start();
        return display_;
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

  private:
    void start() {
        tried_ = true;
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        // -noreset: by default the server resets when its last client
        // leaves, and refuses connections meanwhile; the next test's window
        // then fails with "x11 not available".
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                              "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients;
        // EOF means it died. A stuck server is not waited on forever.
        std::string number;
        char c;
        fd_set set;
        for (;;) {
            FD_ZERO(&set);
            FD_SET(fds[0], &set);
            timeval timeout{10, 0};
            if (select(fds[0] + 1, &set, nullptr, nullptr, &timeout) <= 0) break;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
    }

    bool tried_ = false;
    pid_t pid_ = -1;
    std::string display_;
};

// Switches SDL to the X11 driver for one test; false when no X server.
inline bool startX11Video(std::string& why) {
    const std::string& own = PrivateXServer::instance().display();
    if (!own.empty()) setenv("DISPLAY", own.c_str(), 1);
    if (!std::getenv("DISPLAY")) {
        why = "no Xvfb and no DISPLAY";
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
