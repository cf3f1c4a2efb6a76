// The post-processing effects on llvmpipe at 1280 x 720 (offscreen), side
// by side with the floor of any pass: one plain textured full-screen quad
// into a target of the same size. Every iteration is one `update` of the
// effect followed by glFinish, so the time is the whole cost of the
// effect's passes.
//
// Counters (the fastest of several samples, see BM_PostFx):
//   effectMs    one update of the effect
//   floorMs     one plain textured quad
//   xFloor      the effect's time over the floor's, measured in the same run
//   issueMs     the time until update returns, before glFinish: our state,
//               uniforms and target binding plus the driver's recording of
//               the draws (llvmpipe bins the quad in the calling thread)
//   fixedMs     the whole update on a 16 x 16 input: what an update costs
//               when there are almost no pixels, i.e. our work plus the
//               driver's per-call work
//   fixedShare  fixedMs over the effect's time: an upper bound of the share
//               of our own CPU time
//   clearMs     clearing a target of the same size, which every pass does
//               before its quad

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/ChannelMixer.h"
#include "Operators/Render/DepthOfField.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderMotionBlur.h"
#include "Operators/Render/RenderRadialBlur.h"
#include "Operators/Render/RenderSSAO.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Render/fxContrast.h"
#include "Operators/Render/fxDisplace2D.h"
#include "Operators/Render/fxDistortRGB.h"
#include "Operators/Render/fxPS2Blur.h"
#include "core/DemoContext.h"
#include "math/Matrix4.h"
#include "platform/GlStartup.h"

using namespace lantern;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

class Headless {
  public:
    Headless() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        DisplaySettings s;
        s.width = kWidth;
        s.height = kHeight;
        s.fullScreen = false;
        ok = openHeadlessGl(window, s, {{}, false, false}, error);
        demoContext().setResolution(kWidth, kHeight);
    }
    ~Headless() {
        releaseRenderResources();
        window.destroy();
    }
    DemoWindow window;
    std::string error;
    bool ok = false;
};

Headless& headless() {
    static Headless h;
    return h;
}

// A texture of its own with a busy pattern, so that no filter or cache
// sees a flat image.
class PatternTexture : public RenderOperator {
  public:
    PatternTexture(int w, int h) {
        width = w;
        height = h;
        std::vector<uint32_t> data(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t r = uint32_t(128 + 127 * std::sin(x * 0.05)), g = uint32_t((x ^ y) & 0xFF),
                               b = uint32_t(128 + 127 * std::cos(y * 0.07));
                data[size_t(y) * w + x] = r | g << 8 | b << 16 | 0xFF000000u;
            }
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        clearDirty();
    }
    ~PatternTexture() override { glDeleteTextures(1, &texture_); }
    uint32_t getTexture() override { return texture_; }
    Vector2Int getSize() override { return {width, height}; }

  private:
    GLuint texture_ = 0;
};

// A camera moving sideways: its pairs give every pixel a velocity.
Matrix4 cameraAt(float x, bool inverse) {
    const double n = 0.5, f = 60, t = n * std::tan(0.5);
    Matrix4 p, v;
    p.at(0, 0) = float(n / t / (16.0 / 9.0));
    p.at(1, 1) = float(n / t);
    p.at(2, 2) = float(-(f + n) / (f - n));
    p.at(2, 3) = float(-2 * f * n / (f - n));
    p.at(3, 2) = -1;
    p.at(3, 3) = 0;
    v.at(0, 3) = -x;
    v.at(2, 3) = -8;
    if (!inverse) return multiply(p, v);
    rigidInverse(v);
    perspectiveInverse(p);
    return multiply(v, p);
}

// The inputs of every effect at one size: a scene with colour and a depth
// ramp, a second image, a small random-vector image.
struct Inputs {
    explicit Inputs(int w, int h) : pattern(w, h), second(w, h), randomVectors(64, 64) {
        scene.destination.setValue(RenderTarget::kOffscreen);
        scene.widthParam.setValue(w);
        scene.heightParam.setValue(h);
        scene.clearFlags.setValue(3);
        scene.render();
        pattern.render();
        // Depth from 0.05 at the bottom to 0.95 at the top.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, -0.9f);
        glVertex3f(1, -1, -0.9f);
        glVertex3f(1, 1, 0.9f);
        glVertex3f(-1, 1, 0.9f);
        glEnd();
        glPopAttrib();
        activeTarget().setCurrent(nullptr);
        activeTarget().rebind();
    }
    ~Inputs() { activeTarget().forget(&scene); }

    RenderTarget scene;
    PatternTexture pattern, second, randomVectors;
};

struct EffectCase {
    const char* name;
    std::function<std::unique_ptr<EffectOperator>(Inputs&)> make;
};

template <typename T> std::unique_ptr<T> made() {
    return std::make_unique<T>();
}

const std::vector<EffectCase>& effectCases() {
    static const std::vector<EffectCase> cases = {
        {"ChannelMixer",
         [](Inputs& in) {
             auto e = made<ChannelMixer>();
             e->mulR.setComponents({0.9f, 0.1f, 0, 0});
             e->mulG.setComponents({0, 1, 0, 0});
             e->mulB.setComponents({0, 0.2f, 0.8f, 0});
             e->mulA.setComponents({0, 0, 0, 1});
             e->addInput(&in.scene);
             return e;
         }},
        {"fxContrast",
         [](Inputs& in) {
             auto e = made<fxContrast>();
             e->factor.setComponents({2, 2, 2, 1});
             e->offset.setComponents({-0.5f, -0.5f, -0.5f, 0});
             e->addInput(&in.scene);
             return e;
         }},
        {"fxDisplace2D",
         [](Inputs& in) {
             auto e = made<fxDisplace2D>();
             e->distance.setComponents({1, 0});
             e->angle.setComponents({6.28f, 0});
             e->addInput(&in.scene);
             e->addInput(&in.second);
             return e;
         }},
        {"fxDistortRGB",
         [](Inputs& in) {
             auto e = made<fxDistortRGB>();
             e->params1.setComponents({0.2f, 0.5f, 0.8f, 0.5f});
             e->params2.setComponents({0.01f, 0, -0.01f, 0});
             e->addInput(&in.scene);
             e->addInput(&in.second);
             return e;
         }},
        {"fxPS2Blur",
         [](Inputs& in) {
             auto e = made<fxPS2Blur>();
             e->glowFactor.setValue(1);
             e->divisions.setValue(400);
             e->addInput(&in.scene);
             return e;
         }},
        {"RenderRadialBlur",
         [](Inputs& in) {
             auto e = made<RenderRadialBlur>();
             e->glowFactor.setValue(1);
             e->divisions.setValue(24);
             e->center.setComponents({0.5f, 0.5f});
             e->scale.setValue(1);
             e->bias.setValue(0.5f);
             e->addInput(&in.scene);
             return e;
         }},
        {"RenderMotionBlur",
         [](Inputs& in) {
             auto e = made<RenderMotionBlur>();
             e->strength.setValue(1);
             e->maximalLength.setValue(0.01f);
             e->addInput(&in.scene);
             return e;
         }},
        {"DepthOfField",
         [](Inputs& in) {
             auto e = made<DepthOfField>();
             e->focusDistance.setValue(3);
             e->focusRange.setValue(2);
             e->clipRange.setComponents({0.5f, 60});
             e->addInput(&in.scene);
             e->addInput(&in.second);
             return e;
         }},
        {"RenderSSAO",
         [](Inputs& in) {
             auto e = made<RenderSSAO>();
             e->clipRange.setComponents({0.5f, 60});
             e->passes.setValue(2);
             e->kernelScale.setValue(8);
             e->addInput(&in.scene);
             e->addInput(&in.randomVectors);
             return e;
         }},
    };
    return cases;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One sample of each figure: a plain textured full-screen quad, a clear
// of colour and depth (what every pass does first), and one update of the
// effect; each finished with glFinish.
double floorSample(FboTarget& t, GLuint texture) {
    const auto start = Clock::now();
    t.bind();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    drawFullScreenQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
    glFinish();
    return msSince(start);
}

double clearSample(FboTarget& t) {
    const auto start = Clock::now();
    t.bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    return msSince(start);
}

double updateSample(EffectOperator& e) {
    const auto start = Clock::now();
    e.invalidate(); // the colour mixer draws only when dirty
    e.update();
    glFinish();
    return msSince(start);
}

// The machine is shared: the figures are the fastest of several samples,
// taken in turns, so that the effect and its floor see the same load.
void BM_PostFx(benchmark::State& state) {
    Headless& gl = headless();
    if (!gl.ok) {
        state.SkipWithError(gl.error.c_str());
        return;
    }
    const EffectCase& c = effectCases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    FloatOperator camera;
    demoContext().storeCameraMatrices(&camera, cameraAt(0, false), cameraAt(0, true));
    demoContext().storeCameraMatrices(&camera, cameraAt(0.3f, false), cameraAt(0.3f, true));

    double fixed = 1e30;
    {
        Inputs small(16, 16);
        auto effect = c.make(small);
        effect->update();
        for (int i = 0; i < 50; ++i)
            fixed = std::min(fixed, updateSample(*effect));
    }
    Inputs inputs(kWidth, kHeight);
    auto effect = c.make(inputs);
    effect->update(); // programs built, targets acquired

    double issue = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        effect->invalidate();
        effect->update();
        issue += msSince(start);
        glFinish();
    }
    state.counters["issueMs"] = issue / double(state.iterations());

    FboTarget* own = fboTargetPool().acquire(nullptr, kWidth, kHeight, false, false);
    floorSample(*own, inputs.scene.getTexture()); // warm-up
    double floor = 1e30, clear = 1e30, effectMs = 1e30;
    for (int round = 0; round < 8; ++round) {
        floor = std::min(floor, floorSample(*own, inputs.scene.getTexture()));
        clear = std::min(clear, clearSample(*own));
        effectMs = std::min(effectMs, updateSample(*effect));
    }
    fboTargetPool().release(own);
    activeTarget().rebind();

    state.counters["floorMs"] = floor;
    state.counters["clearMs"] = clear;
    state.counters["effectMs"] = effectMs;
    state.counters["xFloor"] = effectMs / floor;
    state.counters["fixedMs"] = fixed;
    state.counters["fixedShare"] = fixed / effectMs;
    effect.reset();
    demoContext().resetTimeline();
}
BENCHMARK(BM_PostFx)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
