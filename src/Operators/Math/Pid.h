#pragma once
// A follower that steers its value towards a target (input 0) with
// proportional, integral and derivative gains, stepping whenever the time
// base (input 1) moves. Its value depends on the history of its updates.

#include "Operators/Math/MathOperator.h"

namespace lantern {

class Pid : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 79;
    FloatOperator& proportional = addParameter<FloatOperator>(1.0f);
    FloatOperator& integral = addParameter<FloatOperator>(0.0f);
    FloatOperator& derivative = addParameter<FloatOperator>(0.0f);

    int32_t typeId() const override { return kTypeId; }
    // Without exactly two inputs the follower resets: value, errors and
    // the remembered time all return to 0.
    void update() override;

  private:
    float previousError_ = 0;   // e1
    float errorBeforeThat_ = 0; // e2
    float previousTime_ = 0;    // the time base at the last step
};

} // namespace lantern
