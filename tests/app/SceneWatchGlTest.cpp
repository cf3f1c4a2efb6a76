// play --watch: the files a scene consists of, reloading a running demo
// (200 times, alternating good and broken texts, without growing), and the
// player swapping in edits while it runs.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define LANTERN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LANTERN_ASAN 1
#endif
#endif
#if LANTERN_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include <array>
#include <filesystem>
#include <fstream>

#include "GlFixture.h"
#include "TestKit.h"
#include "app/Driver.h"
#include "app/Frame.h"
#include "app/SceneWatcher.h"
#include "core/DemoContext.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

// An offscreen target cleared to a colour, with a noise bitmap drawn into
// it by a layer: GL objects of the target pool, a texture and a program.
std::string targetScene(int seed, const std::string& colour) {
    return R"(operators:
  - type: RenderMerge
    name: main
    children:
      - {type: RenderTarget, offscreen: 1, width: 64, height: 64, clearFlags: 3, clearColor: ")" +
           colour + R"("}
      - type: Layer2D
        stretch: 1
        color: "#ffffff80"
        srcColorFactor: 0x0302
        srcAlphaFactor: 1
        dstColorFactor: 0x0303
        dstAlphaFactor: 0x0303
        colorEquation: 0x8006
        alphaEquation: 0x8006
        children:
          - type: BitmapToRender
            magFilter: 0x2601
            twoDimensional: 1
            children:
              - type: PerlinNoise
                seed: )" +
           std::to_string(seed) + R"(
                children:
                  - {type: Canvas, width: 64, height: 64}
tracks:
  - clips:
      - {target: main, start: 0, end: 1000}
)";
}

// The window cleared to the red level read from level.txt beside the text.
const char* kLevelScene = R"(operators:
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
      - {type: FloatOperator, value: GREEN}
      - {type: FloatOperator, value: 0}
      - {type: FloatOperator, value: 255}
tracks:
  - clips:
      - {target: screen, start: 0, end: 1000}
)";

std::string levelScene(int green) {
    std::string text = kLevelScene;
    text.replace(text.find("GREEN"), 5, std::to_string(green));
    return text;
}

class SceneFolder {
  public:
    SceneFolder() { dir_ = test::scratchFolder("watch"); }
    ~SceneFolder() { fs::remove_all(dir_); }
    // Written as editors save: a new file renamed over the old.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / (name + ".tmp")) << text;
        fs::rename(dir_ / (name + ".tmp"), dir_ / name);
    }
    fs::path path(const std::string& name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

TEST(SceneFiles, TheTextAndTheFilesItNamesBesideIt) {
    SceneFolder folder;
    folder.write("level.txt", "10");
    folder.write("crystal.obj", "v 0 0 0\n");
    folder.write("scene.yaml",
                 levelScene(0) + "# crystal.obj\n" +
                     "settings: {}\nextra: [crystal.obj, missing.png, ../level.txt, level.txt]\n");
    auto files = filesOfScene(folder.path("scene.yaml"));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], folder.path("scene.yaml"));
    EXPECT_EQ(fs::canonical(files[1]), fs::canonical(folder.path("level.txt")));
    EXPECT_EQ(fs::canonical(files[2]), fs::canonical(folder.path("crystal.obj")));

    // A text that does not parse is still watched, to see it fixed.
    folder.write("scene.yaml", "operators: [\n");
    files = filesOfScene(folder.path("scene.yaml"));
    ASSERT_EQ(files.size(), 1u);
}

// Memory the process holds, in KiB. AddressSanitizer keeps freed blocks in
// a quarantine of a quarter of a GiB that the resident size would count, so
// under it the allocator's live bytes are the measure.
long residentKiB() {
#if LANTERN_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

// GL names of every kind in use among the first few thousand.
int liveGlObjects() {
    using IsName = GLboolean(APIENTRYP)(GLuint);
    static const std::array<IsName, 4> extra = {
        reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsBuffer")),
        reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsProgram")),
        reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsShader")),
        reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsQuery"))};
    int live = 0;
    for (GLuint name = 1; name < 4096; ++name) {
        live += glIsTexture(name) + gl::glIsFramebufferEXT(name) + gl::glIsRenderbufferEXT(name);
        for (IsName is : extra)
            live += is(name);
    }
    return live;
}

class SceneReload : public test::GlFixture {};

TEST_F(SceneReload, TwoHundredReloadsOfGoodAndBrokenTextsLeaveNothingBehind) {
    SceneFolder folder;
    const std::string scene = folder.path("scene.yaml").string();
    folder.write("scene.yaml", targetScene(1, "#204060ff"));
    LoadOptions options;
    std::vector<uint8_t> lastGood;
    std::unique_ptr<Demo> demo;
    ASSERT_TRUE(reloadDemo(scene, demo, options, lastGood).reloaded);
    beginFrameLoop();
    drawFrame(0.5f);

    long firstRss = 0;
    int firstGl = 0;
    for (int i = 1; i <= 200; ++i) {
        const bool good = i % 2 == 1;
        // Broken texts alternate between a YAML error and an unknown type.
        folder.write("scene.yaml", good         ? targetScene(i, i % 4 == 1 ? "#ff0000ff" : "#00ff00ff")
                                   : i % 4 == 0 ? "operators:\n  - {type: Layer2D\n"
                                                : "operators:\n  - type: NoSuchType\n");
        ReloadOutcome outcome = reloadDemo(scene, demo, options, lastGood);
        ASSERT_EQ(outcome.reloaded, good) << i << ": " << outcome.message;
        if (!good) {
            EXPECT_NE(outcome.message.find("scene.yaml:"), std::string::npos) << outcome.message;
        }
        ASSERT_NE(demo, nullptr);
        drawFrame(0.5f + 0.01f * float(i));
        if (i == 1) {
            firstRss = residentKiB();
            firstGl = liveGlObjects();
            ASSERT_GT(firstGl, 0);
        }
    }
    EXPECT_EQ(liveGlObjects(), firstGl);
    // Allocator slack, not a leak: 100 good loads of this scene would hold
    // well over this if each kept its bitmaps and targets.
    EXPECT_LT(residentKiB() - firstRss, 4096) << "RSS after the first reload " << firstRss << " KiB";
    demo.reset();
}

TEST(PlayWatch, EditsWhilePlayingAreSwappedInAndBrokenOnesReported) {
    SceneFolder folder;
    folder.write("level.txt", "200");
    folder.write("scene.yaml", levelScene(0));
    PlayOptions options;
    options.dataPath = folder.path("scene.yaml").string();
    options.noMusic = true;
    options.showDialog = false;
    options.headless = true;
    options.watch = true;
    options.settings.width = 32;
    options.settings.height = 24;
    options.settings.fullScreen = false;

    // Each step makes one edit and waits for the picture or the report it
    // should bring.
    struct Step {
        const char* file;
        std::string text;
        bool reloads;
        std::array<uint8_t, 4> pixel;
    };
    const Step steps[] = {
        {"level.txt", "50", true, {50, 0, 0, 255}},             // an asset the text names
        {"scene.yaml", levelScene(90), true, {50, 90, 0, 255}}, // the text itself
        {"scene.yaml", "operators:\n  - {type: Layer2D\n", false, {50, 90, 0, 255}}, // broken: keeps playing
        {"scene.yaml", levelScene(0), true, {50, 0, 0, 255}},                        // fixed again
    };
    size_t step = 0;
    int reloads = 0, failures = 0, framesSinceEdit = 0;
    bool edited = false;
    bool lastReloaded = false;
    std::array<uint8_t, 4> lastPixel{};
    float firstTime = -1, lastTime = 0;
    PlayerHooks hooks;
    hooks.onReload = [&](bool reloaded, const std::string& message) {
        (reloaded ? reloads : failures)++;
        lastReloaded = reloaded;
        (void)message;
    };
    hooks.onFrame = [&](float t) {
        if (firstTime < 0) firstTime = t;
        lastTime = t;
        if (step == std::size(steps)) return false;
        if (!edited) {
            folder.write(steps[step].file, steps[step].text);
            edited = true;
            framesSinceEdit = 0;
            return true;
        }
        std::array<uint8_t, 4> pixel{};
        glReadPixels(16, 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        const int expectedReports = int(step) + 1;
        lastPixel = pixel;
        if (reloads + failures == expectedReports && pixel == steps[step].pixel) {
            EXPECT_EQ(lastReloaded, steps[step].reloads) << "edit " << step;
            ++step;
            edited = false;
        }
        // Within a second at the player's 60 frames a second.
        return ++framesSinceEdit < 120;
    };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runPlayer(options, hooks), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(step, std::size(steps)) << "stuck at edit " << step << ", pixel " << int(lastPixel[0]) << " "
                                      << int(lastPixel[1]) << " " << int(lastPixel[2]) << "\n"
                                      << out << err;
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(failures, 1);
    EXPECT_NE(out.find("lantern: reloaded in "), std::string::npos) << out;
    // The compiler's message names the file, line and column.
    EXPECT_NE(err.find("scene.yaml:3:"), std::string::npos) << err;
    // The demo time ran on through the reloads.
    EXPECT_GT(lastTime, firstTime);
    SDL_Quit();
}

} // namespace
} // namespace lantern
