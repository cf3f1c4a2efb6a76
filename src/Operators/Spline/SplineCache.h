#pragma once
// A lazily sampled copy of its one input over [start, start + length]:
// resolution + 1 evenly spaced samples, each computed on first use and
// kept until the input or a setting changes (judged by version stamps).
// Between samples the point is interpolated linearly; outside the range
// the end samples hold.

#include <vector>

#include "Operators/Spline/SplineOperator.h"
#include "core/MemoryBudget.h"
#include "core/ValueOperators.h"

namespace lantern {

class SplineCache : public SplineOperator {
  public:
    static constexpr int32_t kTypeId = 83;
    FloatOperator& start = addParameter<FloatOperator>(0.0f);
    FloatOperator& length = addParameter<FloatOperator>(1.0f);
    IntOperator& resolution = addParameter<IntOperator>(64);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
    // The origin without exactly one spline input, for a length below
    // 0.001 and for a resolution below 1.
    Vector3 getPoint(float t) override;

    // How many samples have been computed since the table was last replaced.
    int32_t computedSampleCount() const;

  private:
    struct Sample {
        bool computed = false;
        Vector3 point;
    };
    const Vector3& sample(SplineOperator& source, int32_t k);

    std::vector<Sample> samples_;
    MemoryCharge samplesCharge_;
    int32_t inputVersion_ = -1, startVersion_ = -1, lengthVersion_ = -1, resolutionVersion_ = -1;
    float start_ = 0, length_ = 0;
    int32_t resolution_ = 0;
    float inverseLength_ = 0, inverseResolution_ = 0;
};

} // namespace lantern
