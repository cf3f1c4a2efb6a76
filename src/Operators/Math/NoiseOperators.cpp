/*
 * Turns an input value into repeatable noise from a seeded lattice hash. Noise reads one lattice
 * point, while PerlinNoise1D sums octaves of interpolatedNoise. Its readSettings must run before
 * fractalNoise, which works only from the cached members.
 */
#include "Operators/Math/NoiseOperators.h"

#include <cmath>
#include <cstdio>

#include "math/Noise.h"

namespace lantern {

namespace {

// Lattice neighbours are formed with wrap-around so that a saturated
// coordinate cannot overflow.
int32_t offsetLattice(int32_t k, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(k) + static_cast<uint32_t>(delta));
}

} // namespace

void Noise::update() {
    if (!dirty) return;
    if (hasFloatInputs(1)) {
        float t = in(0);
        auto range = outputRange.getComponents();
        double h = noise1(seed.getValue(), truncateToInt(t));
        // Maps h from [-1, 1] onto the range: with 2 and 6, h = 0 gives 4.
        value = static_cast<float>(range[0] + (static_cast<double>(range[1]) - range[0]) * (h * 0.5 + 0.5));
    }
    clearDirty();
}

double interpolatedNoise(int32_t seed, double c) {
    int32_t k = truncateToInt(c);
    // Truncation rounds negatives up, so step down to the left neighbour: c = -0.3 gives k = -1
    // and f = 0.7. A whole c = -2 gives k = -3 and f = 1, which still lands on point -2.
    if (c < 0) k = offsetLattice(k, -1);
    double f = std::fabs(c - k);
    double a = noise1(seed, k);
    double b = noise1(seed, offsetLattice(k, 1));
    return a + (b - a) * f;
}

void PerlinNoise1D::readSettings() {
    persistence_ = persistence.getValue();
    octaves_ = octaves.getValue();
    if (octaves_ > kMaxOctaves) {
        // Settings are reread on each dirty update, so the flag limits the warning to once per
        // operator.
        if (!warnedOctaves_)
            std::fprintf(stderr,
                         "lantern: warning: PerlinNoise1D: %d octaves asked for; past %d the frequency "
                         "overflows, so %d are summed\n",
                         octaves_, kMaxOctaves, kMaxOctaves);
        warnedOctaves_ = true;
        octaves_ = kMaxOctaves;
    }
    seed_ = seed.getValue();
    frequency_ = frequency.getValue();
    low_ = low.getValue();
    high_ = high.getValue();
    falloff_ = static_cast<float>(persistence_ / 255.0);
    // This loop must decay exactly as fractalNoise does, so that the weights there add up to 1.
    // Persistence 128 with 4 octaves totals about 1.880, making the first amplitude about 0.532.
    double total = 0.0;
    double amplitude = 1.0;
    for (int32_t k = 0; k < octaves_; ++k) {
        total += amplitude;
        amplitude *= falloff_;
    }
    // Without octaves the total is 0; an amplitude of 0 avoids the division, and update then
    // yields the midpoint of low and high.
    firstAmplitude_ = octaves_ >= 1 ? static_cast<float>(1.0 / total) : 0.0f;
}

double PerlinNoise1D::fractalNoise(double x) const {
    double sum = 0.0;
    double amplitude = firstAmplitude_;
    double scale = 1.0;
    for (int32_t i = 0; i < octaves_; ++i) {
        sum += amplitude * interpolatedNoise(seed_, scale * x);
        amplitude *= falloff_;
        scale *= 2.0;
    }
    return sum;
}

void PerlinNoise1D::update() {
    if (!dirty) return;
    readSettings();
    if (hasFloatInputs(1)) {
        double x = static_cast<double>(in(0)) * frequency_;
        double n = fractalNoise(x);
        value = static_cast<float>(low_ + (n + 1.0) * (static_cast<double>(high_) - low_) * 0.5);
    }
    clearDirty();
}

} // namespace lantern
