// The GL half: a data.bin loaded as the player loads it (every root brought
// up to date, drawing ones included) and two frames drawn headless at
// 64 x 36, under frame bounds a hundredth of the player's so that no input
// takes long. The load target leaves every root that needs GL alone; this
// one reaches render targets, effects, scene nodes and their sizes.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "app/Frame.h"
#include "core/FrameBudget.h"
#include "loader/ProcessState.h"
#include "platform/GlStartup.h"

namespace {
lantern::DemoWindow* gWindow = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    lantern::fuzz::setFuzzLimits();
    lantern::setWorkBudgetScale(0.01);
    gWindow = new lantern::DemoWindow;
    lantern::DisplaySettings s;
    s.width = 64;
    s.height = 36;
    s.fullScreen = false;
    std::string error;
    if (!lantern::openHeadlessGl(*gWindow, s, {{}, false, false}, error)) {
        std::fprintf(stderr, "fuzz_render: no headless GL: %s\n", error.c_str());
        std::abort();
    }
    lantern::demoContext().setResolution(64, 36);
    lantern::beginFrameLoop();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto demo = lantern::loadDemo({data, size}, lantern::LoadOptions{});
        lantern::drawFrame(0.0f);
        lantern::drawFrame(1.5f);
    } catch (const lantern::FormatError&) {
    } catch (const lantern::BudgetExceeded&) {
        // Past a budget while drawing: the player ends with this message.
    }
    // As the player does between demos: the operators are gone, then the
    // pooled GL objects and the process-wide state.
    lantern::resetProcessState();
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
