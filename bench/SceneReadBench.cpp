// Reading a large data.bin: zlib's one-shot uncompress of the file (the
// floor) next to our streaming inflate and our parse, measured separately.
// The generated file holds thousands of operators with long curves and
// strings, about 35 MB once inflated.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include "core/DemoContext.h"
#include "loader/SceneLoader.h"
#include "scenefile/SceneFormat.h"

using namespace lantern;

namespace {

SceneFile largeScene() {
    SceneFile s;
    for (int i = 0; i < 4000; ++i) {
        OperatorRecord op;
        op.typeId = 14;
        if (i % 10 == 0) {
            CurveRecord curve;
            curve.beforeMode = 1, curve.afterMode = 2;
            curve.keys.resize(3900);
            for (size_t k = 0; k < curve.keys.size(); ++k) {
                curve.keys[k].time = float(k) * 0.05f;
                curve.keys[k].value = float((i * 31 + k * 17) % 97);
                curve.keys[k].inKind = curve.keys[k].outKind = static_cast<uint8_t>(k % 3);
            }
            op.params = {ParamRecord::animated({curve})};
        } else if (i % 10 == 1) {
            op.typeId = 104;
            op.params = {ParamRecord::constantText(std::string(4000 + i % 100, 'a' + i % 26))};
        } else {
            op.params = {ParamRecord::constantFloats({float(i)})};
        }
        s.main.roots.push_back(std::move(op));
    }
    return s;
}

struct Fixture {
    std::vector<uint8_t> inflated;
    std::vector<uint8_t> compressed;
    Fixture() {
        inflated = serializeScene(largeScene());
        compressed = compressScene(inflated, 6);
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// A buffer of the known size is allocated and filled each time, as a
// reader with a fixed-size buffer would.
void BM_ZlibUncompressOneShot(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[f.inflated.size()]);
        uLongf size = static_cast<uLongf>(f.inflated.size());
        uncompress(out.get(), &size, f.compressed.data(), static_cast<uLong>(f.compressed.size()));
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["inflatedMB"] = double(f.inflated.size()) / 1e6;
}

void BM_StreamingInflate(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateSceneBytes(f.compressed).size());
}

// Parse alone: the loader over already inflated bytes (no precompute).
void BM_LoadParseOnly(benchmark::State& state) {
    const auto& f = fixture();
    LoadOptions options;
    options.precompute = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<uint8_t> copy = f.inflated;
        state.ResumeTiming();
        auto demo = loadInflatedDemo(std::move(copy), options);
        benchmark::DoNotOptimize(demo->itemCount());
        state.PauseTiming();
        demo.reset();
        state.ResumeTiming();
    }
}

void BM_LoadWhole(benchmark::State& state) {
    const auto& f = fixture();
    LoadOptions options;
    options.precompute = false;
    for (auto _ : state) {
        auto demo = loadDemo(f.compressed, options);
        benchmark::DoNotOptimize(demo->itemCount());
        state.PauseTiming(); // tearing the demo down is not part of reading it
        demo.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ZlibUncompressOneShot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamingInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWhole)->Unit(benchmark::kMillisecond);
