#include "Operators/Spline/SplineNoise.h"

#include <algorithm>
#include <cmath>

#include "math/Noise.h"

namespace lantern {

namespace {

// Maps a hash value in (-1, 1] to [-1, 1] through its magnitude.
float jitter(float h) {
    return 2.0f * std::fabs(h) - 1.0f;
}

// One Cox-de Boor term: weight * (numerator / span). Repeated knots give a
// zero span; the term is then 0 by the usual convention instead of NaN.
double basisTerm(double weight, double numerator, double span) {
    return span == 0.0 ? 0.0 : weight * numerator / span;
}

// Seeds advance with wrap-around, as the hash itself does.
int32_t advanceSeed(int32_t s, uint32_t by) {
    return static_cast<int32_t>(static_cast<uint32_t>(s) + by);
}

} // namespace

void SplineNoise::update() {
    if (!dirty) return;
    order_ = order.getValue();
    int32_t count = pointCount.getValue();
    int32_t s = seed.getValue();
    Vector3 d = direction.getVector();
    d.normalize();
    float stride = step.getValue();
    Vector3 a = amplitude.getVector();

    const size_t points = count > 0 ? static_cast<size_t>(count) : 0;
    const int64_t knotCount = static_cast<int64_t>(count) + 2 * static_cast<int64_t>(order_);
    const size_t knots = knotCount > 0 ? static_cast<size_t>(knotCount) : 0;
    // The basis table of an evaluation has one double per knot span.
    charge_.resize(points * sizeof(Vector3) + knots * (sizeof(float) + sizeof(double)),
                   "a noise spline's points");
    points_.clear();
    points_.reserve(points);
    for (int32_t j = 0; j < count; ++j) {
        float h1 = noise1(s, 0);
        float h2 = noise1(advanceSeed(s, 10000), 0);
        float h3 = noise1(advanceSeed(s, 20000), 0);
        // Consecutive points share one hash: h3 of point j is h1 of point j + 1.
        s = advanceSeed(s, 20000);
        Vector3 offset(jitter(h1) * a.x, jitter(h2) * a.y, jitter(h3) * a.z);
        points_.push_back(d * stride * static_cast<float>(j) + offset);
    }

    float shift = knotOffset.getValue();
    knots_.clear();
    for (int64_t i = 0; i < knotCount; ++i)
        knots_.push_back(static_cast<float>(i) + shift);
    clearDirty();
}

void SplineNoise::evaluateBasis(float t) {
    // The recursion evaluated level by level: entry i of level k is
    // N(i, k, t), computed from entries i and i + 1 of level k - 1 with the
    // same arithmetic as the recursive definition. Only the knot span s
    // holding t starts with a 1, so level k is non-zero only for
    // i = s - k .. s; the entries outside stay exactly 0, as the full
    // recursion would leave them.
    const int32_t count = static_cast<int32_t>(points_.size());
    const int32_t degree = order_ - 1;
    const int32_t spans = count + degree; // level-0 entries
    basis_.assign(static_cast<size_t>(spans), 0.0);
    const auto firstAbove = std::upper_bound(knots_.begin(), knots_.begin() + spans + 1, t);
    const int32_t s = static_cast<int32_t>(firstAbove - knots_.begin()) - 1;
    if (s < 0 || s >= spans) return; // t outside every span (or NaN): all zero
    basis_[s] = 1.0;
    const double x = t;
    for (int32_t k = 1; k <= degree; ++k) {
        const int32_t first = std::max(s - k, 0);
        const int32_t last = std::min(s, spans - k - 1);
        for (int32_t i = first; i <= last; ++i) {
            double ki = knots_[i], kik = knots_[i + k], kik1 = knots_[i + k + 1], ki1 = knots_[i + 1];
            basis_[i] =
                basisTerm(basis_[i], x - ki, kik - ki) + basisTerm(basis_[i + 1], kik1 - x, kik1 - ki1);
        }
    }
}

Vector3 SplineNoise::getPoint(float t) {
    update();
    if (order_ < 1 || points_.empty()) return {};
    evaluateBasis(t);
    Vector3 sum;
    for (size_t i = 0; i < points_.size(); ++i)
        if (basis_[i] != 0.0) sum += points_[i] * static_cast<float>(basis_[i]);
    return sum;
}

} // namespace lantern
