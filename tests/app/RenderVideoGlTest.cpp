// `lantern render` to a video when the encoder fails: the render ends with
// the encoder's exit status instead of a silent kill by SIGPIPE, and the
// soundtrack handed to the encoder leaves no temporary file behind.

#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestKit.h"
#include "app/RenderCommand.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

TEST(RenderVideo, AnEncoderThatDiesEndsTheRenderWithItsExitStatus) {
    if (findProgram("sox").empty() || findProgram("lame").empty())
        GTEST_SKIP() << "sox and lame make the music";
    const fs::path dir = test::scratchFolder("video");
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "tmp");
    std::ofstream(dir / "scene.yaml") << R"(operators:
  - {type: RenderTarget, name: screen, offscreen: 0, clearFlags: 3, clearColor: "#204060ff"}
tracks:
  - clips:
      - {target: screen, start: 0, end: 10}
)";
    const std::string wav = (dir / "tone.wav").string(), mp3 = (dir / "tone.mp3").string();
    const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1 sine 441 && lame --quiet '" +
                             wav + "' '" + mp3 + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    // An "ffmpeg" that notes its arguments, takes no frame and fails.
    std::ofstream(dir / "bin" / "ffmpeg")
        << "#!/bin/sh\necho \"$@\" > '" << (dir / "args").string() << "'\nexit 3\n";
    chmod((dir / "bin" / "ffmpeg").c_str(), 0755);

    test::ScopedEnv path("PATH", (dir / "bin").string());
    test::ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
    ::testing::internal::CaptureStderr();
    // 20 frames of 64 x 36 are more than a pipe holds: the writer meets
    // the closed pipe.
    const int status = runRenderCommand({(dir / "scene.yaml").string(), "--out", (dir / "out.mp4").string(),
                                         "--size", "64x36", "--fps", "20", "--to", "1", "--music", mp3});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("ffmpeg stopped taking frames (exit status 3)"), std::string::npos) << err;
    // The soundtrack went through a temporary file, which is gone.
    std::string args;
    std::getline(std::ifstream(dir / "args"), args);
    EXPECT_NE(args.find("file:" + (dir / "tmp" / "lantern-render-").string()), std::string::npos) << args;
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    fs::remove_all(dir);
    SDL_Quit(); // drops the offscreen driver choice for later tests
}

} // namespace
} // namespace lantern
