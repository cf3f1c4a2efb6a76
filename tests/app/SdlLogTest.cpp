// What SDL and the display libraries it probes log stays off stderr
// unless --verbose asks for it: without a display, play says so in one
// line of its own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/CommandLine.h"

namespace {

namespace fs = std::filesystem;

// stderr of `lantern ARGS` run in a child without any display: no X, no
// Wayland socket, no runtime folder, SDL left to pick its driver.
std::string stderrWithoutDisplay(std::vector<std::string> args, int& status) {
    const fs::path log = fs::temp_directory_path() / ("lantern-sdllog-" + std::to_string(::getpid()));
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("SDL_VIDEODRIVER");
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>("lantern")};
        for (auto& a : args)
            argv.push_back(a.data());
        ::_exit(lantern::runCommandLine(int(argv.size()), argv.data()));
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(log);
    return text;
}

TEST(SdlLog, WithoutADisplayPlaySaysSoAloneUnlessVerbose) {
    const char* noDisplay = "lantern: no display (SDL video driver '";
    int status = 0;
    const std::string quiet = stderrWithoutDisplay({"play", "--no-music", "demo.yaml"}, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(quiet.find(noDisplay), 0u) << quiet;
    EXPECT_EQ(quiet.find('\n'), quiet.size() - 1) << quiet; // one line

    const std::string verbose =
        stderrWithoutDisplay({"play", "--no-music", "--verbose", "demo.yaml"}, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(verbose.find(noDisplay), std::string::npos) << verbose;
    // The Wayland client's complaint of a probe without a runtime folder,
    // now marked as the library's.
    EXPECT_NE(verbose.find("wayland: error: XDG_RUNTIME_DIR"), std::string::npos) << verbose;
}

} // namespace
