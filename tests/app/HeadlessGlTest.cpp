// The one headless GL start-up, and the player on it: the offscreen driver
// whatever the environment asks for, and play and render reading the text
// files a scene names from the scene's own folder.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Text/TextFromFile.h"
#include "TestKit.h"
#include "app/Driver.h"
#include "app/RenderCommand.h"
#include "glsl/GlEntryPoints.h"
#include "platform/GlStartup.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

TEST(HeadlessGl, OpensOnTheOffscreenDriverWhateverTheEnvironmentAsks) {
    // SDL's dummy driver has no GL at all: honouring it would fail.
    const std::string before = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    DemoWindow window;
    DisplaySettings settings;
    settings.width = 48;
    settings.height = 20;
    settings.fullScreen = false;
    std::string error;
    const bool opened = openHeadlessGl(window, settings, {{}, false, false}, error);
    if (before.empty())
        unsetenv("SDL_VIDEODRIVER");
    else
        setenv("SDL_VIDEODRIVER", before.c_str(), 1);

    ASSERT_TRUE(opened) << error;
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    EXPECT_EQ(window.width(), 48);
    EXPECT_EQ(window.height(), 20);
    // The entry points are loaded and usable in the new context.
    ASSERT_NE(gl::glGenFramebuffersEXT, nullptr);
    GLuint fbo = 0;
    gl::glGenFramebuffersEXT(1, &fbo);
    EXPECT_NE(fbo, 0u);
    gl::glDeleteFramebuffersEXT(1, &fbo);
    window.destroy();
    // The start-up kept no reference to the video system of its own: the
    // window's was the last.
    if (!videoWasUp) {
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
    // Drops the driver choice, which outlives the window, for later tests.
    SDL_Quit();
}

// A scene in a folder of its own whose clear colour comes from a text file
// beside it: red is the number in level.txt. The working directory holds
// another level.txt, which must not be read.
class SceneInAnotherFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = test::scratchFolder("headless");
        fs::create_directories(root_ / "scene");
        fs::create_directories(root_ / "elsewhere");
        std::ofstream(root_ / "scene" / "level.txt") << "200";
        std::ofstream(root_ / "elsewhere" / "level.txt") << "50";
        std::ofstream(scenePath()) << R"(operators:
  - type: RenderTarget
    name: screen
    offscreen: 0
    clearFlags: 3
    clearColor: {ref: level}
  - type: Float4Adapter
    name: level
    children:
      - type: StringToFloat
        children:
          - {type: TextFromFile, fileName: level.txt}
      - {type: FloatOperator, value: 0}
      - {type: FloatOperator, value: 0}
      - {type: FloatOperator, value: 255}
tracks:
  - clips:
      - {target: screen, start: 0, end: 1000}
)";
        previous_ = fs::current_path();
        fs::current_path(root_ / "elsewhere");
        // As a fresh process starts: text is read from the working directory
        // until a scene says otherwise.
        setTextBaseDirectory(".");
    }
    void TearDown() override {
        SDL_Quit(); // drops the offscreen driver choice for later tests
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    std::string scenePath() const { return (root_ / "scene" / "scene.yaml").string(); }

    // The centre pixel of a frame of `lantern play` on the offscreen driver.
    std::array<uint8_t, 4> playedPixel() {
        PlayOptions options;
        options.dataPath = scenePath();
        options.noMusic = true;
        options.showDialog = false;
        options.headless = true;
        options.settings.width = kWidth;
        options.settings.height = kHeight;
        options.settings.fullScreen = false;
        std::array<uint8_t, 4> pixel{};
        PlayerHooks hooks;
        hooks.onFrame = [&](float) {
            // The offscreen driver draws into one pbuffer: presenting
            // leaves the frame where it was drawn.
            glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
            return false;
        };
        EXPECT_EQ(runPlayer(options, hooks), 0);
        return pixel;
    }

    // The centre pixel of `lantern render --at`.
    std::array<uint8_t, 4> renderedPixel() {
        const fs::path png = root_ / "frame.png";
        ::testing::internal::CaptureStdout();
        const int status = runRenderCommand({scenePath(), "--at", "0.5", "--out", png.string(), "--size",
                                             std::to_string(kWidth) + "x" + std::to_string(kHeight)});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        std::ifstream in(png, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bitmap frame;
        PngDecodeResult decoded = decodePng(bytes, frame);
        EXPECT_TRUE(decoded.ok && decoded.accepted) << decoded.error;
        std::array<uint8_t, 4> pixel{};
        if (frame.width() == kWidth && frame.height() == kHeight)
            std::memcpy(pixel.data(), &frame.at(kWidth / 2, kHeight / 2), 4);
        return pixel;
    }

    static constexpr int kWidth = 40, kHeight = 30;
    fs::path root_, previous_;
};

TEST_F(SceneInAnotherFolder, PlayAndRenderReadTheTextFileBesideTheScene) {
    // Play first: it must not lean on a base directory a render left behind.
    const std::array<uint8_t, 4> beside{200, 0, 0, 255};
    EXPECT_EQ(playedPixel(), beside);
    EXPECT_EQ(renderedPixel(), beside);
}

} // namespace
} // namespace lantern
