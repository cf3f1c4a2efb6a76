/*
 * Advances value by one correction per change of the time input, using the two preceding errors. A
 * target that changes while time stands still has no effect until time moves.
 */
#include "Operators/Math/Pid.h"

namespace lantern {

void Pid::update() {
    if (!dirty) return;
    if (!hasFloatInputs(2)) {
        value = 0.0f;
        previousError_ = errorBeforeThat_ = previousTime_ = 0.0f;
        clearDirty();
        return;
    }
    float target = in(0);
    float time = in(1);
    float dt = time - previousTime_;
    previousTime_ = time;
    // A repeated time base (two pulls in one frame) must not step again.
    if (dt != 0.0f) {
        double e = static_cast<double>(target) - value;
        double step = proportional.getValue() * e + integral.getValue() * e * dt +
                      derivative.getValue() * (e - 2.0 * previousError_ + errorBeforeThat_) / dt;
        value = static_cast<float>(value + step);
        // Shift the older error first, or e1 would be lost before it became e2.
        errorBeforeThat_ = previousError_;
        previousError_ = static_cast<float>(e);
    }
    clearDirty();
}

} // namespace lantern
