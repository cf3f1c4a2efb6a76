// README's first command, `bash scripts/showcase.sh`, in its branch without
// a display, on a clean clone of the committed tree: it builds lantern from
// nothing, renders the showcase with its sound and says where the video is.
//
// A clean build takes minutes, so this test runs only when asked:
// LANTERN_README_TEST=1 (the packages must already be installed, or the
// test must run as a user who may install them).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestKit.h"

namespace {

namespace fs = std::filesystem;
namespace test = lantern::test;

TEST(ShowcaseCommand, RendersTheShowcaseOnACleanCloneWithoutADisplay) {
    if (!std::getenv("LANTERN_README_TEST"))
        GTEST_SKIP() << "set LANTERN_README_TEST=1 to build a clean clone";
    const fs::path dir = test::scratchFolder("readme");
    int status = 0;
    std::string said = test::commandOutput(
        "git clone --quiet " + fs::absolute(test::repositoryRoot()).string() + " " + (dir / "clone").string(),
        &status, true);
    ASSERT_EQ(status, 0) << said;

    // No display: the script must render. Three seconds keep the test short;
    // the video is written where the first argument says.
    const fs::path video = dir / "out" / "showcase.mp4";
    fs::create_directories(video.parent_path());
    said = test::commandOutput(
        "cd " + dir.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY LANTERN_RENDER_ARGS='--to 3' bash " +
            (dir / "clone" / "scripts" / "showcase.sh").string() + " " + video.string(),
        &status, true);
    ASSERT_EQ(status, 0) << said;
    EXPECT_NE(said.find("the demo is in " + video.string()), std::string::npos) << said;
    ASSERT_TRUE(fs::exists(video)) << said;

    const std::string streams = test::commandOutput(
        "ffprobe -v error -show_entries stream=codec_type,width,height -of compact " + video.string(),
        &status, true);
    EXPECT_NE(streams.find("codec_type=video|width=1280|height=720"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_type=audio"), std::string::npos) << streams;
    fs::remove_all(dir);
}

} // namespace
