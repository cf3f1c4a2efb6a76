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

    // What the follower carries from one step to the next, so that a tool
    // can put it back where an earlier frame left it. Restoring neither
    // invalidates nor changes the dirty flag.
    struct History {
        float value, previousError, errorBeforeThat, previousTime;
    };
    History history() const { return {value, previousError_, errorBeforeThat_, previousTime_}; }
    void restoreHistory(const History& h) {
        value = h.value;
        previousError_ = h.previousError;
        errorBeforeThat_ = h.errorBeforeThat;
        previousTime_ = h.previousTime;
    }

  private:
    float previousError_ = 0;   // e1
    float errorBeforeThat_ = 0; // e2
    float previousTime_ = 0;    // the time base at the last step
};

} // namespace lantern
