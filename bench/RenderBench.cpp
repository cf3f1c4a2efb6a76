// Offline rendering of the bundled demo at 1280 x 720: frames per second of
// drawing and reading back (no encoding), one section at a time, and the
// cost of the ffmpeg-ready read-back alone.

#include <benchmark/benchmark.h>

#include <string>

#include "app/RenderCommand.h"

using namespace lantern;

namespace {

#ifndef LANTERN_SOURCE_DIR
#define LANTERN_SOURCE_DIR "."
#endif

// Frames at 60 fps from `from` on, as `lantern render` draws them.
void BM_RenderFirstDemo(benchmark::State& state) {
    RenderOptions options;
    options.file = std::string(LANTERN_SOURCE_DIR) + "/examples/first";
    options.width = 1280;
    options.height = 720;
    OfflineRenderer renderer;
    std::string error;
    if (!renderer.open(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double from = double(state.range(0));
    int64_t i = 0;
    for (auto _ : state) {
        const auto& pixels = renderer.renderFrame(renderFrameTime(from, i++ % 600, 60));
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// The intro, the spinning lantern and the spectrum bars.
BENCHMARK(BM_RenderFirstDemo)->Arg(2)->Arg(18)->Arg(34)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
