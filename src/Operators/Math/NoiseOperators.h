#pragma once
// Noise driven by an input value (usually time): a step noise that holds
// one random level per whole unit, and a fractal 1D value noise.

#include "Operators/Math/MathOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

// A random level in [low, high] for each whole-number step of the input
// (truncated toward zero, so -0.5 and 0.5 share a level).
class Noise : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 11;
    Vector2FloatOperator& outputRange = addParameter<Vector2FloatOperator>(std::array<float, 2>{0.0f, 1.0f});
    IntOperator& seed = addParameter<IntOperator>(0);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// Sum of octaves of linearly interpolated hash noise, each octave twice the
// frequency of the one before and `persistence / 255` times its amplitude,
// normalised so the result spans [low, high].
class PerlinNoise1D : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 23;
    IntOperator& persistence = addParameter<IntOperator>(128);
    IntOperator& octaves = addParameter<IntOperator>(4);
    IntOperator& seed = addParameter<IntOperator>(0);
    FloatOperator& frequency = addParameter<FloatOperator>(1.0f);
    FloatOperator& low = addParameter<FloatOperator>(0.0f);
    FloatOperator& high = addParameter<FloatOperator>(1.0f);

    int32_t typeId() const override { return kTypeId; }
    void update() override;

  private:
    void readSettings();
    // The octave sum at x, in [-1, 1].
    double fractalNoise(double x) const;

    // From octave 1024 on the octave's frequency factor 2^k is infinite and
    // every sum inf or NaN: more octaves than this would only cost time.
    static constexpr int32_t kMaxOctaves = 1024;
    bool warnedOctaves_ = false;
    int32_t persistence_ = 0, octaves_ = 0, seed_ = 0;
    float frequency_ = 0, low_ = 0, high_ = 0;
    float falloff_ = 0;        // persistence as a fraction of 255
    float firstAmplitude_ = 0; // 1 / (sum of all octave amplitudes)
};

// Hash noise at c, interpolated linearly between the integer lattice
// points around it.
double interpolatedNoise(int32_t seed, double c);

} // namespace lantern
