/*
 * Serves points from a table that fills in as it is read. getPoint calls update, which copies the
 * settings and empties the table when a version stamp has moved, then turns t into a table
 * position and blends the two entries around it. Entries come from sample, which asks the input
 * only for those not yet computed. It relies on update having sized the table and set the scale
 * factors first.
 */
#include "Operators/Spline/SplineCache.h"

namespace lantern {

namespace {

SplineOperator* onlySplineInput(const Operator& op) {
    return op.inputs.size() == 1 ? op.inputAs<SplineOperator>(0) : nullptr;
}

} // namespace

void SplineCache::update() {
    if (!dirty) return;
    clearDirty();
    SplineOperator* source = onlySplineInput(*this);
    if (!source) return;
    start_ = start.getValue();
    length_ = length.getValue();
    resolution_ = resolution.getValue();
    source->update();
    if (source->getVersion() == inputVersion_ && start.getVersion() == startVersion_ &&
        length.getVersion() == lengthVersion_ && resolution.getVersion() == resolutionVersion_)
        return;
    inputVersion_ = source->getVersion();
    startVersion_ = start.getVersion();
    lengthVersion_ = length.getVersion();
    resolutionVersion_ = resolution.getVersion();
    // A negative resolution leaves no table; getPoint never reads one then.
    const size_t count = resolution_ >= 0 ? static_cast<size_t>(resolution_) + 1 : 0;
    samplesCharge_.resize(count * sizeof(Sample), "a spline cache's table");
    samples_.assign(count, Sample{});
    // A zero length or resolution divides to infinity here; getPoint returns the origin before
    // either factor is used.
    inverseLength_ = 1.0f / length_;
    inverseResolution_ = 1.0f / static_cast<float>(resolution_);
}

const Vector3& SplineCache::sample(SplineOperator& source, int32_t k) {
    Sample& s = samples_[k];
    if (!s.computed) {
        float t = static_cast<float>(static_cast<double>(k) * length_ * inverseResolution_ + start_);
        s.point = source.getPoint(t);
        s.computed = true;
    }
    return s.point;
}

Vector3 SplineCache::getPoint(float t) {
    SplineOperator* source = onlySplineInput(*this);
    if (!source) return {};
    update();
    if (length_ < 0.001f || resolution_ <= 0) return {};
    // With start 2, length 4 and resolution 8, t = 3.25 gives x = 1.25 * 8 / 4 = 2.5: halfway
    // between samples 2 and 3, taken at 3 and 3.5.
    float x = static_cast<float>((static_cast<double>(t) - start_) * resolution_ * inverseLength_);
    // NaN takes the first branch too: it has no sample position.
    if (!(x >= 0.0f)) return sample(*source, 0);
    if (x >= static_cast<float>(resolution_)) return sample(*source, resolution_);
    int32_t i = static_cast<int32_t>(x);
    // x just below the float of a huge resolution may still truncate to it.
    if (i >= resolution_) return sample(*source, resolution_);
    float f = x - static_cast<float>(i);
    Vector3 a = sample(*source, i);
    Vector3 b = sample(*source, i + 1);
    return lerp(a, b, f);
}

int32_t SplineCache::computedSampleCount() const {
    int32_t n = 0;
    for (const Sample& s : samples_)
        n += s.computed ? 1 : 0;
    return n;
}

} // namespace lantern
