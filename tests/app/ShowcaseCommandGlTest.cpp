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

namespace {

namespace fs = std::filesystem;

fs::path repositoryRoot() {
    const char* dir = std::getenv("LANTERN_TEST_DATA");
    return fs::absolute((dir ? fs::path(dir) : fs::path("../data")) / ".." / "..");
}

// Runs a shell command; its standard output and error, and its status.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p))
        out += buffer;
    status = pclose(p);
    return out;
}

TEST(ShowcaseCommand, RendersTheShowcaseOnACleanCloneWithoutADisplay) {
    if (!std::getenv("LANTERN_README_TEST"))
        GTEST_SKIP() << "set LANTERN_README_TEST=1 to build a clean clone";
    fs::path dir = fs::temp_directory_path() / ("lantern-readme-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    int status = 0;
    std::string said =
        run("git clone --quiet " + repositoryRoot().string() + " " + (dir / "clone").string(), status);
    ASSERT_EQ(status, 0) << said;

    // No display: the script must render. Three seconds keep the test short;
    // the video is written where the first argument says.
    const fs::path video = dir / "out" / "showcase.mp4";
    fs::create_directories(video.parent_path());
    said = run("cd " + dir.string() +
                   " && env -u DISPLAY -u WAYLAND_DISPLAY LANTERN_RENDER_ARGS='--to 3' bash " +
                   (dir / "clone" / "scripts" / "showcase.sh").string() + " " + video.string(),
               status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_NE(said.find("the demo is in " + video.string()), std::string::npos) << said;
    ASSERT_TRUE(fs::exists(video)) << said;

    const std::string streams =
        run("ffprobe -v error -show_entries stream=codec_type,width,height -of compact " + video.string(),
            status);
    EXPECT_NE(streams.find("codec_type=video|width=1280|height=720"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_type=audio"), std::string::npos) << streams;
    fs::remove_all(dir);
}

} // namespace
