// The flash analysis of one frame, at the `flashes` command's default size
// (320 x 180) and at the showcase test's (160 x 90): its cost next to the
// rendering of the frame it checks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/FlashAnalysis.h"

namespace {

void BM_FlashAnalysisFrame(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    // Two pictures of noise taking turns: every pixel changes every frame.
    std::vector<uint8_t> frames[2];
    uint32_t seed = 1;
    for (auto& f : frames) {
        f.resize(size_t(w) * h * 4);
        for (auto& b : f) {
            seed = seed * 214013u + 2531011u;
            b = uint8_t(seed >> 16);
        }
    }
    lantern::FlashAnalyzer analyzer(w, h, 60);
    int64_t k = 0;
    for (auto _ : state) {
        analyzer.addFrame(frames[k & 1].data());
        ++k;
    }
    state.SetItemsProcessed(k);
}
BENCHMARK(BM_FlashAnalysisFrame)->Args({320, 180})->Args({160, 90})->Unit(benchmark::kMillisecond);

} // namespace
