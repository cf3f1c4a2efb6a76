// Spline sampling costs: mesh and scene wire deformers sample splines per
// vertex, usually through a SplineCache.

#include <benchmark/benchmark.h>

#include "Operators/Spline/SplineCache.h"
#include "Operators/Spline/SplineNoise.h"

using namespace lantern;

namespace {

// Lookups in a warm cache: every sample already computed.
void BM_SplineCacheLookup(benchmark::State& state) {
    SplineNoise noise;
    noise.pointCount.setValue(64);
    SplineCache cache;
    cache.start.setValue(3.0f);
    cache.length.setValue(60.0f);
    cache.resolution.setValue(1024);
    cache.addInput(&noise);
    for (int i = 0; i <= 4096; ++i)
        cache.getPoint(3.0f + i * (60.0f / 4096));
    float t = 3.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.getPoint(t));
        t += 0.0137f;
        if (t > 63.0f) t = 3.0f;
    }
}
BENCHMARK(BM_SplineCacheLookup);

// Direct evaluation of the B-spline: 64 control points, order 4.
void BM_SplineNoiseGetPoint(benchmark::State& state) {
    SplineNoise noise;
    noise.order.setValue(4);
    noise.pointCount.setValue(64);
    noise.update();
    float t = 3.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise.getPoint(t));
        t += 0.0137f;
        if (t > 64.0f) t = 3.0f;
    }
}
BENCHMARK(BM_SplineNoiseGetPoint);

} // namespace
