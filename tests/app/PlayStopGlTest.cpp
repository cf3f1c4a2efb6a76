// SIGTERM in the middle of a slow frame ends `play` within a moment, with
// the status a shell expects, instead of waiting for the frame to end (and
// SDL's quit handler turning it into a plain exit).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "EffectChainScene.h"
#include "TestKit.h"
#include "app/Driver.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

// Plays the scene headless; once a frame was shown, SIGTERM arrives a
// moment into the next one. Ends with 99 if still alive two seconds later.
[[noreturn]] void playStoppedInAFrame(const fs::path& scene) {
    PlayOptions options;
    options.dataPath = scene.string();
    options.noMusic = true;
    options.showDialog = false;
    options.headless = true;
    options.settings.width = 320;
    options.settings.height = 180;
    options.settings.fullScreen = false;
    PlayerHooks hooks;
    bool signalled = false;
    hooks.onFrame = [&signalled](float) {
        if (!signalled) {
            signalled = true;
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::kill(::getpid(), SIGTERM);
                std::this_thread::sleep_for(std::chrono::seconds(2));
                std::_Exit(99);
            }).detach();
        }
        return true;
    };
    std::exit(runPlayer(options, hooks));
}

} // namespace

TEST(PlayStop, SigtermInsideASlowFrameEndsPlayAtOnceWith143) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path folder = test::deathTestFolder("play-slow-frames");
    const fs::path scene = test::writeEffectChain(folder, 300, true);
    EXPECT_EXIT(playStoppedInAFrame(scene), testing::ExitedWithCode(143), "play stopped by SIGTERM");
    fs::remove_all(folder);
}
