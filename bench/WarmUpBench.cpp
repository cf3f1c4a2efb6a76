// The warm-up before a render that starts later than 0 (and before a seek
// of the player): the cost of stepping ten seconds of demo at 60 fps
// without drawing, for the first demo and the showcase. The one frame a
// warm-up draws at its end is left out of the time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "app/DemoSession.h"
#include "app/Frame.h"
#include "app/RenderCommand.h"

using namespace lantern;

namespace {

#ifndef LANTERN_SOURCE_DIR
#define LANTERN_SOURCE_DIR "."
#endif

void BM_WarmUpTenSeconds(benchmark::State& state) {
    RenderOptions options;
    options.file = std::string(LANTERN_SOURCE_DIR) +
                   (state.range(0) == 0 ? "/examples/first" : "/examples/showcase/showcase.yaml");
    options.width = 320;
    options.height = 180;
    OfflineRenderer renderer;
    std::string error;
    if (!renderer.open(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const WarmUpResult w = renderer.warmUp(600, 60);
        state.SetIterationTime(w.seconds - w.drawSeconds);
    }
    state.SetLabel(state.range(0) == 0 ? "first" : "showcase");
}
BENCHMARK(BM_WarmUpTenSeconds)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A seek of the player's Left key (two seconds back) at a point of the
// showcase, after the demo was played once to its end so the states kept
// while playing exist. The time is what the seek adds to the frame: putting
// back the nearest kept state and stepping the frames since, without the
// one frame it draws at its end (a frame the player draws anyway).
class ShowcaseSeek {
  public:
    static ShowcaseSeek& instance() {
        static ShowcaseSeek seek;
        return seek;
    }
    DemoSession session;
    std::string error;

  private:
    ShowcaseSeek() {
        DisplaySettings settings;
        settings.width = 320;
        settings.height = 180;
        WindowConfig config;
        config.pace = false;
        config.visible = false;
        config.sampleAttempts = {};
        const std::string folder = std::string(LANTERN_SOURCE_DIR) + "/examples/showcase";
        DemoSession::Loading loading;
        loading.settings = settings;
        if (!session.openWindow(settings, config, true, error) ||
            !session.load(folder + "/showcase.yaml", loading, error) ||
            !session.openSoundtrack(folder + "/tamblor_-_quisset.mp3", error))
            return;
        beginFrameLoop();
        // Playing to the end at 60 fps, stepped: the player keeps a state
        // now and then after the frames it draws.
        session.warmUp(0, int64_t(150 * 60), 60, 0, [this](int64_t k) {
            session.noteFrameDrawn(gridFrameTime(k, 60));
            return true;
        });
    }
};

void BM_SeekBackTwoSeconds(benchmark::State& state) {
    ShowcaseSeek& seek = ShowcaseSeek::instance();
    if (!seek.error.empty()) {
        state.SkipWithError(seek.error.c_str());
        return;
    }
    const double at = double(state.range(0));
    double worst = 0;
    for (auto _ : state) {
        const WarmUpResult w = seek.session.warmUpForSeek(at, at + 2.0, 60, 0);
        const double seconds = w.seconds - w.drawSeconds;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000.0;
    state.counters["kept_states"] = double(seek.session.snapshots().count());
}
BENCHMARK(BM_SeekBackTwoSeconds)
    ->DenseRange(5, 145, 10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

} // namespace
