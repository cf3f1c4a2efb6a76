/*
 * Computes the array operators on demand: an update returns at once unless dirty, pulls its single
 * input up to date, and writes the result into array_. Two pieces of state outlive a single
 * operator, the spectrum scratch buffer and the ring write counter, and both can be reset from
 * outside.
 */
#include "Operators/Array/ArrayOperators.h"

#include <cmath>
#include <cstring>

#include "Operators/Array/FourierTransform.h"
#include "Operators/Spline/SplineOperator.h"
#include "math/Scalar.h"

namespace lantern {

// --- ArrayConstant ---

void ArrayConstant::update() {
    if (!dirty) return;
    array_.resize(count.getValue());
    array_.fill(value.getValue());
    clearDirty();
}

// --- ArrayFFT ---

namespace {

// Interleaved complex values, shared by every spectrum: they are computed
// one after another, and the audio path must not allocate per frame.
FloatArray& sharedScratch() {
    static FloatArray scratch(512);
    return scratch;
}

} // namespace

void resetSpectrumScratch() {
    sharedScratch() = FloatArray(512);
}

// The dirty flag is cleared before the input is checked, so an unusable input leaves the old
// spectrum in place until the next invalidation.
void ArrayFFT::update() {
    if (!dirty) return;
    clearDirty();
    auto* source = inputs.size() == 1 ? inputAs<ArrayOperator>(0) : nullptr;
    if (!source) return;
    if (source->isDirty()) source->update();
    const FloatArray& samples = source->getArray();
    const int32_t n = samples.count();
    if (!isPowerOfTwo(n)) return;

    if (window_.count() != n) fillHannWindow(window_, n);
    FloatArray& scratch = sharedScratch();
    // Every element is written below, so leftovers from another spectrum do no harm. For 512
    // samples this is 1024 floats, reduced to 256 magnitudes at the end.
    scratch.resize(2 * n);
    for (int32_t i = 0; i < n; ++i) {
        scratch[2 * i] = window_[i] * samples[i];
        scratch[2 * i + 1] = 0.0f;
    }
    complexTransform(scratch.data(), n);

    array_.resize(n / 2);
    complexMagnitudes(scratch.data(), array_.data(), n / 2);
}

// --- ArrayFIFO ---

namespace {

// Counts ring writes across all FIFOs. Unsigned so that it wraps instead
// of overflowing into negative positions.
uint32_t ringWriteCounter = 0;

} // namespace

void resetRingWriteCounter() {
    ringWriteCounter = 0;
}

uint32_t ringWriteCount() {
    return ringWriteCounter;
}

void setRingWriteCount(uint32_t count) {
    ringWriteCounter = count;
}

void ArrayFIFO::update() {
    if (!dirty) return;
    clearDirty();
    const int32_t wanted = length.getValue();
    // A new length drops the recorded history, even when no input is connected.
    if (wanted != array_.count()) {
        array_.resize(wanted);
        array_.fill(0.0f);
    }
    auto* source = inputs.size() == 1 ? inputAs<FloatOperator>(0) : nullptr;
    if (!source) return;
    if (source->isDirty()) source->update();
    const int32_t n = array_.count();
    if (n == 0) return; // nowhere to record
    switch (mode.getValue()) {
    case 0:
        // The ranges overlap, hence memmove; with n = 1 it moves nothing and the sample just
        // replaces the only element.
        std::memmove(array_.data(), array_.data() + 1, static_cast<size_t>(n - 1) * sizeof(float));
        array_[n - 1] = source->getValue();
        break;
    case 1:
        // The counter advances before the write: after a reset, a ring of 4 fills positions 1, 2,
        // 3, then 0. Other ring FIFOs advance it too, so one FIFO may skip positions.
        ++ringWriteCounter;
        array_[static_cast<int32_t>(ringWriteCounter % static_cast<uint32_t>(n))] = source->getValue();
        break;
    default:
        break;
    }
}

// --- ArrayFromSpline ---

void ArrayFromSpline::update() {
    if (!dirty) return;
    clearDirty();
    auto* spline = inputs.size() == 1 ? inputAs<SplineOperator>(0) : nullptr;
    if (!spline) return;
    if (spline->isDirty()) spline->update();
    const int32_t c = count.getValue();
    array_.resize(c);
    if (c < 1) return;
    const int32_t k = component.getValue();
    if (k < 0 || k > 2) {
        array_.fill(0.0f);
        return;
    }
    // c is at least 1 here, so the division is defined. A range of 1 with 4 samples steps by 0.25.
    const float stride = range.getValue() / static_cast<float>(c);
    float t = start.getValue();
    for (int32_t i = 0; i < c; ++i) {
        const Vector3 p = spline->getPoint(t);
        array_[i] = k == 0 ? p.x : (k == 1 ? p.y : p.z);
        t += stride;
    }
}

} // namespace lantern
