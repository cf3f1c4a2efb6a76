// Cost of the audio spectrum: every 20 ms of music a 512-sample window
// arrives and the ArrayFFT downstream recomputes when the frame pulls it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Operators/Array/ArrayOperators.h"
#include "Operators/Array/AudioWindow.h"
#include "Operators/Array/FourierTransform.h"

using namespace lantern;

namespace {

std::vector<float> stereoFrames(int n) {
    std::vector<float> frames(2 * n);
    for (int i = 0; i < n; ++i) {
        frames[2 * i] = static_cast<float>(std::sin(i * 0.05));
        frames[2 * i + 1] = static_cast<float>(std::cos(i * 0.13));
    }
    return frames;
}

// One audio window in, one spectrum out: receive, then pull the FFT.
void BM_AudioWindowToSpectrum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ArrayConstant receiver;
    receiver.count.setValue(n);
    receiver.update();
    ArrayFFT fft;
    fft.addInput(&receiver);
    auto frames = stereoFrames(n);
    for (auto _ : state) {
        receiveAudioWindow(receiver, frames);
        fft.update();
        benchmark::DoNotOptimize(fft.getArray().data());
    }
    state.counters["bins"] = fft.getCount();
}
BENCHMARK(BM_AudioWindowToSpectrum)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The transform alone, without window and magnitudes.
void BM_ComplexTransform(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto source = stereoFrames(n);
    std::vector<float> data(2 * n);
    for (auto _ : state) {
        data = source;
        complexTransform(data.data(), n);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_ComplexTransform)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace
