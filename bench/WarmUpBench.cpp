// The warm-up before a render that starts later than 0 (and before a seek
// of the player): the cost of stepping ten seconds of demo at 60 fps
// without drawing, for the first demo and the showcase. The one frame a
// warm-up draws at its end is left out of the time.

#include <benchmark/benchmark.h>

#include <string>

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

} // namespace
