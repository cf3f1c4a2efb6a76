// Scenes through the commands: a frame of `lantern play` and the frame
// `lantern render` draws at the same time are the same picture, and
// `lantern eval` of any scene node writes what the node draws.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Render/RenderReadback.h"
#include "TestKit.h"
#include "app/Driver.h"
#include "app/EvalCommand.h"
#include "app/OfflineRenderer.h"
#include "core/DemoContext.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

// A lit, fogged, textured scene with a shadow-casting spot light, moving
// with time so that a wrong time shows.
const char* kScene = R"(operators:
  - {type: RenderTarget, name: screen, offscreen: 0, clearFlags: 3, clearColor: "#203040ff"}
  - type: BitmapToRender
    name: checker
    magFilter: 0x2600
    twoDimensional: 1
    children:
      - type: Rect
        position: [0, 0]
        size: [128, 128]
        color: "#e0e0e0ff"
        children:
          - {type: Canvas, width: 8, height: 8, fill: "#405060ff"}
  - type: SceneToRender
    name: draw
    children:
      - type: Camera
        name: camera
        eye:
          - {kind: linear, keys: [[0, 3], [10, -3]]}
          - 3
          - 5
        target: [0, 0, 0]
        fieldOfView: 45
        zoom: [1, 1]
        aspectRatio: 1.3333
        clearFlags: 3
        clearColor: "#203040ff"
        near: 0.5
        far: 40
        children:
          - type: Fog
            name: world
            mode: 0x2601
            color: "#203040ff"
            start: 4
            end: 12
            children:
              - type: SceneTransform
                translation: [0, 4, 0]
                rotation: [1.5708, 0, 0]
                scale: [1, 1, 1]
                children:
                  - type: SceneSpotLight
                    ambient: "#404040ff"
                    diffuse: "#ffffffff"
                    specular: "#000000ff"
                    intensity: [1, 1, 1]
                    attenuation: [1, 0, 0]
                    spotCutoff: 40
                    enabled: 1
                    castsShadow: 1
                    shadowMapSize: 128
                    children:
                      - type: SceneTransform
                        rotation: [-1.5708, 0, 0]
                        scale: [1, 1, 1]
                        children: [{type: SceneTransform, name: down, translation: [0, -4, 0], scale: [1, 1, 1]}]
  - type: Material
    name: floor
    ambient: "#808080ff"
    diffuse: "#ffffffff"
    children:
      - type: SetTexture
        name: floorTexture
        unit: 0
        wrapS: 0x2901
        wrapT: 0x2901
        children:
          - type: SceneTransform
            rotation: [-1.5708, 0, 0]
            scale: [1, 1, 1]
            children:
              - type: MeshToScene
                children:
                  - {type: Plane, gridPoints: [9, 9], size: [8, 8]}
connections:
  - {source: floor, target: down}
  - {source: checker, target: floorTexture}
tracks:
  - clips:
      - {target: screen, start: 0, end: 10}
  - clips:
      - {target: draw, start: 0, end: 10}
)";

fs::path workDir(const char* what) {
    fs::path dir = test::scratchFolder("scene-" + std::string(what));
    test::writeText(dir / "scene.yaml", kScene);
    return dir;
}

TEST(SceneCommands, AFrameOfPlayIsTheFrameRenderDrawsAtItsTime) {
    constexpr int W = 160, H = 120;
    const fs::path dir = workDir("play");
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlayOptions play;
    play.dataPath = (dir / "scene.yaml").string();
    play.noMusic = true;
    play.showDialog = false;
    play.headless = true;
    play.startSeconds = 3;
    play.settings.width = W;
    play.settings.height = H;
    play.settings.fullScreen = false;
    play.settings.samples = 0;
    // The window single-sampled, as the offline renderer's: a multisampled
    // one smooths polygon edges that render leaves hard.
    play.window.sampleAttempts = {};
    float shownAt = -1;
    std::vector<uint8_t> shown;
    PlayerHooks hooks;
    hooks.onFrame = [&](float t) {
        // The frame just presented, still in the window's framebuffer.
        shownAt = t;
        readFramebuffer(W, H, shown);
        return false;
    };
    ASSERT_EQ(runPlayer(play, hooks), 0);
    ASSERT_GE(shownAt, 3.0f);

    RenderOptions render;
    render.file = play.dataPath;
    render.noMusic = true;
    render.width = W;
    render.height = H;
    OfflineRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.open(render, error)) << error;
    const std::vector<uint8_t> drawn = renderer.renderFrame(shownAt);
    ASSERT_EQ(drawn.size(), shown.size());
    EXPECT_TRUE(drawn == shown) << "play at " << shownAt << " and render at the same time differ";
    // A different time is a different picture: the camera moves.
    const std::vector<uint8_t> later = renderer.renderFrame(shownAt + 1);
    EXPECT_FALSE(later == shown);
    renderer.close();
    fs::remove_all(dir);
}

// eval opens its own hidden window once per process, so it runs in a
// child process of its own, as it would from the command line.
int evalInChild(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        demoContext().setResolution(640, 480); // what a fresh process starts with
        std::fclose(stdout);                   // the child's report line is not the test's output
        ::_exit(runEvalCommand(args));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SceneCommands, EvalDrawsAnySceneNodeAtTheAskedSize) {
    const fs::path dir = workDir("eval");
    const std::string scene = (dir / "scene.yaml").string();
    // The camera: the whole picture, fog and floor.
    ASSERT_EQ(evalInChild({scene, "--name", "camera", "--at", "2", "--size", "96x72", "--out",
                           (dir / "camera.png").string()}),
              0);
    const Bitmap camera = test::readPng(dir / "camera.png");
    ASSERT_EQ(camera.width(), 96);
    ASSERT_EQ(camera.height(), 72);
    EXPECT_EQ(camera.at(1, 1), 0xFF403020u) << "the camera's clear colour in the corner";
    EXPECT_NE(camera.at(48, 60), 0xFF403020u) << "the floor below the middle";

    // A node without a camera: drawn with the matrices as they stand (the
    // identity), here a lit floor seen edge-on, so nearly nothing.
    ASSERT_EQ(evalInChild({scene, "--name", "floor", "--out", (dir / "floor.png").string()}), 0);
    const Bitmap floor = test::readPng(dir / "floor.png");
    EXPECT_EQ(floor.width(), 640) << "the demo's screen size without --size";
    EXPECT_EQ(floor.height(), 480);

    // Without --out there is nothing to write to.
    EXPECT_EQ(evalInChild({scene, "--name", "camera"}), 1);
    fs::remove_all(dir);
}

} // namespace
} // namespace lantern
