// A long chain of float math driven by the demo time: the cost of one
// frame's setTime followed by pulling the end of the chain.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Operators/Math/Arithmetic.h"
#include "Operators/Math/Comparison.h"
#include "core/DemoContext.h"
#include "core/TimeOperators.h"

using namespace lantern;

namespace {

void BM_MathChainAfterSetTime(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    GlobalTime time;
    FloatOperator step(0.001f);
    std::vector<std::unique_ptr<MathOperator>> chain;
    Operator* previous = &time;
    for (int i = 0; i < length; ++i) {
        // Alternate two kinds so the chain is not one repeated branch.
        if (i % 2 == 0)
            chain.push_back(std::make_unique<Add>());
        else
            chain.push_back(std::make_unique<Multiply>());
        chain.back()->addInput(previous);
        chain.back()->addInput(&step);
        previous = chain.back().get();
    }
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        demoContext().setTime(t);
        benchmark::DoNotOptimize(chain.back()->getValue());
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_MathChainAfterSetTime)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
