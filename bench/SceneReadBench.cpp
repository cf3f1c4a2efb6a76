// Reading a large data.bin: zlib's one-shot uncompress of the file (the
// floor) next to our streaming inflate and our parse, measured separately,
// and the whole load, whose inflate runs on a worker thread with the
// reading right behind it (BM_LoadOverUncompress gives the ratio of the two
// from one loop; /0 inflates first, /1 as loads do). The generated file
// holds thousands of operators with long curves and strings, about 35 MB
// once inflated. BM_LoadSmall shows where the worker starts to pay.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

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
    state.counters["compressedMB"] = double(f.compressed.size()) / 1e6;
}

void BM_StreamingInflate(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateSceneBytes(f.compressed).size());
}

// The inflate of a load that reads beside it, here with no reader.
void BM_InflateStreamAlone(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        auto stream = InflateStream::start(f.compressed);
        stream->finish();
        benchmark::DoNotOptimize(stream->size());
    }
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

// The goal in one number: each iteration times zlib's one-shot uncompress
// and then the whole load of the same file, so both see the same machine;
// `ratio` is the load's total over the uncompress's total.
void BM_LoadOverUncompress(benchmark::State& state) {
    const auto& f = fixture();
    LoadOptions options;
    options.precompute = false;
    if (state.range(0) == 0) options.overlapFrom = SIZE_MAX;
    double uncompressSeconds = 0, loadSeconds = 0, inflateSeconds = 0, buildSeconds = 0;
    LoadPhaseTimes phases;
    options.phases = &phases;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            std::unique_ptr<uint8_t[]> out(new uint8_t[f.inflated.size()]);
            uLongf size = static_cast<uLongf>(f.inflated.size());
            uncompress(out.get(), &size, f.compressed.data(), static_cast<uLong>(f.compressed.size()));
            benchmark::DoNotOptimize(out.get());
        }
        auto t1 = std::chrono::steady_clock::now();
        auto demo = loadDemo(f.compressed, options);
        benchmark::DoNotOptimize(demo->itemCount());
        auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        demo.reset();
        state.ResumeTiming();
        uncompressSeconds += std::chrono::duration<double>(t1 - t0).count();
        loadSeconds += std::chrono::duration<double>(t2 - t1).count();
        inflateSeconds += phases.inflate;
        buildSeconds += phases.build;
    }
    const double n = double(state.iterations());
    state.counters["uncompressMs"] = uncompressSeconds / n * 1e3;
    state.counters["loadMs"] = loadSeconds / n * 1e3;
    state.counters["ratio"] = loadSeconds / uncompressSeconds;
    // The load's inflate, and its reading less any waits for bytes.
    state.counters["inflateMs"] = inflateSeconds / n * 1e3;
    state.counters["readMs"] = buildSeconds / n * 1e3;
}

// Small files: whether a second thread pays for itself. range(0) is the
// number of curve keys, of scattered values so that they compress about as
// badly as real curves (about 10 bytes a key); range(1) 1 when the inflate
// runs beside the reading.
void BM_LoadSmall(benchmark::State& state) {
    SceneFile s;
    uint32_t seed = 12345;
    for (int64_t left = state.range(0); left > 0; left -= 100) {
        CurveRecord curve;
        curve.keys.resize(size_t(std::min<int64_t>(left, 100)));
        for (size_t k = 0; k < curve.keys.size(); ++k) {
            seed = seed * 214013u + 2531011u;
            curve.keys[k].time = float(k) * 0.125f;
            curve.keys[k].value = float(seed >> 8) * 1e-4f;
        }
        OperatorRecord op;
        op.typeId = 14;
        op.params = {ParamRecord::animated({curve})};
        s.main.roots.push_back(std::move(op));
    }
    const std::vector<uint8_t> file = writeSceneFile(s);
    LoadOptions options;
    options.precompute = false;
    options.overlapFrom = state.range(1) ? 0 : SIZE_MAX;
    LoadPhaseTimes phases;
    options.phases = &phases;
    double inflateSeconds = 0;
    for (auto _ : state) {
        auto demo = loadDemo(file, options);
        benchmark::DoNotOptimize(demo->itemCount());
        state.PauseTiming();
        demo.reset();
        inflateSeconds += phases.inflate;
        state.ResumeTiming();
    }
    state.counters["compressedKB"] = double(file.size()) / 1e3;
    state.counters["inflateUs"] = inflateSeconds / double(state.iterations()) * 1e6;
}

} // namespace

BENCHMARK(BM_LoadOverUncompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSmall)
    ->ArgsProduct({{200, 1600, 6400, 25600, 102400, 204800, 409600, 819200}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ZlibUncompressOneShot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamingInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateStreamAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
