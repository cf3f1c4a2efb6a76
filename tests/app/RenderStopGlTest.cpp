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

#include "Operators/Bitmap/PngCodec.h"
#include "TestKit.h"
#include "app/RenderCommand.h"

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
    fs::path folder = fs::temp_directory_path() / ("lantern-render-stop-" + std::to_string(signal));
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
