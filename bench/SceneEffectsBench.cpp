// Scene composition and effects on llvmpipe at 1280 x 720 (offscreen):
// 1,000 copies of a small cube through SceneMultiply, 20,000 dust
// particles, and point-to over 500 meshes without a rebuild. Each frame
// ends with glFinish so the figure is the whole frame's cost. The
// "update" figures are the CPU rebuilds alone, without drawing.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Operators/Mesh/MeshPrimitives.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderOperator.h"
#include "Operators/Scene/MeshToScene.h"
#include "Operators/Scene/SceneDustParticles.h"
#include "Operators/Scene/SceneReplicate.h"
#include "Operators/Scene/SceneSelect.h"
#include "Operators/Scene/SceneToRender.h"
#include "Operators/Scene/SceneTransform.h"
#include "core/DemoContext.h"
#include "platform/GlStartup.h"

using namespace lantern;

namespace {

// Holds the window and GL context of one benchmark run. The drawing benchmarks declare it before
// their operators, since C++ destroys locals in reverse order: textures and meshes then go while
// the context still exists. Opening reports through ok and error instead of throwing, so callers
// test ok before they draw.
class Headless {
  public:
    Headless() {
        // The last argument 0 keeps a driver already set in the environment. This has to come
        // before the window opens, when SDL picks its video driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        DisplaySettings s;
        s.width = 1280;
        s.height = 720;
        s.fullScreen = false;
        ok = openHeadlessGl(window, s, {{}, false, false}, error);
        demoContext().setResolution(1280, 720);
        glViewport(0, 0, 1280, 720);
    }
    ~Headless() {
        // GL objects can only be deleted while their context lives, so this precedes the window's
        // destruction.
        releaseRenderResources();
        window.destroy();
    }
    // Resets camera and buffers for one frame, leaving the modelview matrix current for the scene
    // to multiply onto. The frustum is 16:9 like the viewport. At distance 30, where the world
    // origin lies, it has grown 30 / 0.2 = 150 times, so about 24 units either side and 13.5 up
    // and down are visible.
    void view() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.16, 0.16, -0.09, 0.09, 0.2, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -30);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    DemoWindow window;
    std::string error;
    bool ok = false;
};

class WhiteTexture : public RenderOperator {
  public:
    WhiteTexture() {
        const unsigned char px[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // GL's default minifying filter expects mipmaps. With level 0 alone the texture would be
        // incomplete and not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~WhiteTexture() override { glDeleteTextures(1, &texture_); }
    uint32_t getTexture() override { return texture_; }
    // Nothing to draw: the constructor has already uploaded the pixels.
    void render() override {}

  private:
    GLuint texture_ = 0;
};

// No frame is drawn before the loop, so whatever the first render sets up falls into the timed
// iterations; the long minimum time spreads it thin.
void BM_Multiply1000Cubes(benchmark::State& state) {
    Headless gl;
    if (!gl.ok) return state.SkipWithError(gl.error.c_str());
    Cube cube;
    cube.size.setComponents({0.3f, 0.3f, 0.3f});
    MeshToScene leaf;
    leaf.addInput(&cube);
    SceneMultiply mul;
    mul.addInput(&leaf);
    mul.copies.setValue(1000);
    mul.translationStep.setComponents({0.5f, 0, 0});
    mul.rotationStep.setComponents({0, 0.1f, 0.0628f});
    mul.scaleStep.setComponents({1, 1, 1});
    mul.translationJitter.setComponents({0.2f, 0.2f, 0.2f});
    SceneToRender render;
    render.addInput(&mul);
    for (auto _ : state) {
        gl.view();
        render.render();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is reported because llvmpipe rasterises on worker threads, which the main thread's CPU
// time would leave out.
BENCHMARK(BM_Multiply1000Cubes)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_Multiply1000Rebuild(benchmark::State& state) {
    Headless gl;
    SceneAdd child;
    SceneMultiply mul;
    mul.addInput(&child);
    mul.copies.setValue(1000);
    for (auto _ : state) {
        // Marks the operator dirty again, so that each iteration times a rebuild and not a pull of
        // an unchanged operator.
        mul.invalidate();
        mul.update();
    }
}
BENCHMARK(BM_Multiply1000Rebuild)->Unit(benchmark::kMicrosecond);

void BM_Dust20000(benchmark::State& state) {
    Headless gl;
    if (!gl.ok) return state.SkipWithError(gl.error.c_str());
    // Declared before the particles that take it as input, so it outlives them.
    WhiteTexture atlas;
    SceneDustParticles dust;
    dust.addInput(&atlas);
    dust.count.setValue(20000);
    dust.seed.setValue(5);
    dust.gridSize.setValue(40);
    dust.sizeRange.setComponents({0.05f, 0.15f});
    dust.focusRange.setValue(10);
    dust.textureCells.setComponents({1, 1});
    SceneToRender render;
    render.addInput(&dust);
    for (auto _ : state) {
        gl.view();
        render.render();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Dust20000)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_PointTo500NoRebuild(benchmark::State& state) {
    Headless gl;
    if (!gl.ok) return state.SkipWithError(gl.error.c_str());
    Cube cube;
    cube.size.setComponents({0.3f, 0.3f, 0.05f});
    MeshToScene leaf;
    leaf.addInput(&cube);
    SceneMultiply grid;
    grid.addInput(&leaf);
    grid.copies.setValue(500);
    grid.translationStep.setComponents({0.6f, 0, 0});
    grid.rotationStep.setComponents({0, 0, 0.2f});
    grid.scaleStep.setComponents({1.002f, 1.002f, 1.002f});
    ScenePointTo point;
    point.addInput(&grid);
    SceneToRender render;
    render.addInput(&point);
    float t = 0;
    for (auto _ : state) {
        point.target.setComponents({t, 2, 10}); // moves every frame, never rebuilds
        t += 0.01f;
        gl.view();
        render.render();
        glFinish();
    }
    // The first frame accounts for the one rebuild expected. The operators are made anew on every
    // call of this function, so the count holds however many iterations the library asks for.
    // Checking after the loop keeps the test out of the timing.
    if (point.rebuilds() != 1) state.SkipWithError("point-to rebuilt");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PointTo500NoRebuild)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
