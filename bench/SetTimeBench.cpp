// Per-frame cost of handing the time to every animated parameter: the
// demo context touches each curve's time source every frame, visible or not.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/ByteReader.h"
#include "core/DemoContext.h"
#include "core/ValueOperators.h"

using namespace lantern;

namespace {

// An owner with one animated float parameter, as most operators have.
struct Owner : Operator {
    FloatOperator& value = addParameter<FloatOperator>();
    Owner() { registerAsDependent(); }
};

void putInt(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
void putFloat(std::vector<uint8_t>& out, float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    putInt(out, v);
}

// Mode byte 1 and a cycling curve of eight smooth keys.
std::vector<uint8_t> animatedRecord(int seed) {
    std::vector<uint8_t> out{1};
    putInt(out, 1);
    putInt(out, 1);
    putInt(out, 8);
    for (int k = 0; k < 8; ++k) {
        putFloat(out, float(k) * 10.0f);
        putFloat(out, float((seed * 7 + k * 13) % 17));
        for (int j = 0; j < 3; ++j)
            putFloat(out, 0.0f);
        out.push_back(1);
        out.push_back(1);
    }
    return out;
}

void BM_SetTime(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < count; ++i) {
        owners.push_back(std::make_unique<Owner>());
        auto record = animatedRecord(i);
        ByteReader reader(record);
        owners.back()->value.readParameters(reader);
    }
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        demoContext().setTime(t);
        benchmark::DoNotOptimize(owners.back()->isDirty());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["params"] = count;
}
BENCHMARK(BM_SetTime)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
