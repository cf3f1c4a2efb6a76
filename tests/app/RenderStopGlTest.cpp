// SIGINT and SIGTERM end `lantern render` at a frame boundary with the
// frames written so far intact and the status a shell expects (128 + the
// signal), instead of being swallowed by SDL's quit handler.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "EffectChainScene.h"
#include "Operators/Bitmap/PngCodec.h"
#include "TestKit.h"
#include "app/RenderCommand.h"
#include "platform/ChildProcess.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

// Renders the bundled demo to PNG frames and sends `signal` to the process
// once two frames exist; exits with the command's status.
[[noreturn]] void renderUntilSignalled(const fs::path& folder, int signal) {
    std::thread([folder, signal] {
        while (!fs::exists(folder / "00001.png"))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(::getpid(), signal);
    }).detach();
    std::exit(runRenderCommand({(test::repositoryRoot() / "examples" / "first").string(), "--out",
                                (folder / "%05d.png").string(), "--size", "32x18"}));
}

// A death test re-runs its whole test in the child, so each test holds one.
void expectStopBy(int signal, int status, const char* message) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same name in the child that runs the render (a process of its own).
    fs::path folder = test::deathTestFolder("render-stop-" + std::to_string(signal));
    fs::remove_all(folder);
    EXPECT_EXIT(renderUntilSignalled(folder, signal), testing::ExitedWithCode(status), message);
    // Every frame on disk is whole, and far fewer than the demo's 231 s.
    size_t frames = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bitmap frame;
        EXPECT_TRUE(decodePng(bytes, frame).accepted) << entry.path();
        EXPECT_EQ(frame.width(), 32);
        ++frames;
    }
    EXPECT_GE(frames, 2u);
    EXPECT_LT(frames, 231u * 60u);
    fs::remove_all(folder);
}

} // namespace

TEST(RenderStop, SigintEndsTheRenderAtAFrameBoundaryWith130) {
    expectStopBy(SIGINT, 130, "stopped by SIGINT after [0-9]+ frames");
}

TEST(RenderStop, SigtermEndsTheRenderAtAFrameBoundaryWith143) {
    expectStopBy(SIGTERM, 143, "stopped by SIGTERM after [0-9]+ frames");
}

namespace {

// Sends SIGTERM a second into the load, and ends the process with 99 if it
// is still alive three seconds after that (the load alone takes about ten;
// the slack is for a loaded machine).
[[noreturn]] void renderSlowLoadStopped(const fs::path& folder) {
    const fs::path scene = test::writeEffectChain(folder, 600, false);
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::_Exit(99);
    }).detach();
    std::exit(runRenderCommand({scene.string(), "--out", (folder / "%05d.png").string(), "--size", "64x36",
                                "--no-music", "--to", "60"}));
}

} // namespace

// A stop inside a slow load ends the render at once, with the status of
// the signal and nothing written.
TEST(RenderStop, SigtermInsideASlowLoadEndsItAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path folder = test::deathTestFolder("render-slow-load");
    fs::remove_all(folder);
    EXPECT_EXIT(renderSlowLoadStopped(folder), testing::ExitedWithCode(143), "");
    EXPECT_FALSE(fs::exists(folder / "00000.png"));
    fs::remove_all(folder);
}

namespace {

// Renders the first demo to a video with its music and sends SIGINT once
// the encoder has been writing for a second and a half (not at a fixed time:
// a slow build can still be loading then, and a stop in the load writes
// nothing). Ends with 98 if no video appears within a minute, and with 99 if
// the render is still going ten seconds after the signal.
[[noreturn]] void renderVideoStopped(const fs::path& video) {
    std::thread([video] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::error_code error;
        while (!fs::exists(video, error) || fs::file_size(video, error) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) std::_Exit(98);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(::getpid(), SIGINT);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(99);
    }).detach();
    std::exit(runRenderCommand({(test::repositoryRoot() / "examples" / "first").string(), "--out",
                                video.string(), "--size", "64x36"}));
}

double streamSeconds(const fs::path& video, const char* stream) {
    const std::string out =
        test::commandOutput(std::string("ffprobe -v error -select_streams ") + stream +
                            " -show_entries stream=duration -of csv=p=0 " + video.string());
    return std::atof(out.c_str());
}

} // namespace

// A video render stopped by a signal is playable, and its sound ends with
// its last frame instead of running on to the end of the music.
TEST(RenderStop, AStoppedVideoEndsItsSoundWithItsFrames) {
    if (findProgram("ffmpeg").empty() || findProgram("ffprobe").empty()) GTEST_SKIP() << "no ffmpeg";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path folder = test::deathTestFolder("render-stop-video");
    fs::create_directories(folder);
    const fs::path video = folder / "first.mp4";
    EXPECT_EXIT(renderVideoStopped(video), testing::ExitedWithCode(130), "stopped by SIGINT");
    const double pictures = streamSeconds(video, "v:0"), sound = streamSeconds(video, "a:0");
    EXPECT_GT(pictures, 0.1);
    EXPECT_LT(pictures, 40.0); // the demo is 48 s long
    EXPECT_NEAR(sound, pictures, 0.25);
    fs::remove_all(folder);
}
