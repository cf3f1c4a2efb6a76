// What measuring operators costs. The player loads the plain classes, which
// carry no timing code; `lantern profile` loads their measured twins
// (Profiled<T>). Three runs of one pull-update over a chain of 256
// operators after its leaf changed: plain classes, measured twins with no
// profiler installed (one branch per call), and measured twins reporting
// to a FrameProfiler (two clock reads per call).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/OperatorProfile.h"

using namespace lantern;

namespace {

// A node that adds up its inputs' values when pulled while dirty.
class Node : public Operator {
  public:
    void update() override {
        if (!dirty) return;
        double sum = 1;
        for (int32_t i = 0; i < inputs.size(); ++i) {
            auto* in = static_cast<Node*>(inputs[i]);
            if (in->isDirty()) in->update();
            sum += in->value;
        }
        value = sum * 0.5;
        dirty = false;
    }
    double value = 0;
};

constexpr int kChain = 256;

template <typename T> std::vector<std::unique_ptr<Node>> makeChain() {
    std::vector<std::unique_ptr<Node>> chain;
    for (int i = 0; i < kChain; ++i) {
        chain.push_back(std::make_unique<T>());
        if (i > 0) chain[i]->addInput(chain[i - 1].get());
    }
    return chain;
}

template <typename T> void pullChain(benchmark::State& state, FrameProfiler* profiler) {
    auto chain = makeChain<T>();
    setOperatorProfiler(profiler);
    for (auto _ : state) {
        if (profiler) profiler->beginFrame();
        chain.front()->invalidate();
        chain.back()->update();
        benchmark::DoNotOptimize(chain.back()->value);
        if (profiler) profiler->endFrame();
    }
    setOperatorProfiler(nullptr);
    state.SetItemsProcessed(state.iterations() * kChain);
}

void BM_PullPlainClasses(benchmark::State& state) {
    pullChain<Node>(state, nullptr);
}
void BM_PullMeasuredClassesNoProfiler(benchmark::State& state) {
    pullChain<Profiled<Node>>(state, nullptr);
}
void BM_PullMeasuredClassesProfiling(benchmark::State& state) {
    FrameProfiler profiler(false);
    pullChain<Profiled<Node>>(state, &profiler);
}

BENCHMARK(BM_PullPlainClasses);
BENCHMARK(BM_PullMeasuredClassesNoProfiler);
BENCHMARK(BM_PullMeasuredClassesProfiling);

} // namespace
