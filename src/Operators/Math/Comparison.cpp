#include "Operators/Math/Comparison.h"

#include <cmath>

#include "math/Scalar.h"

namespace lantern {

namespace {

// b clearly above a: the sum is formed in double from the float operands,
// so a tolerance smaller than a's float spacing still counts.
bool clearlyBelow(float a, float b) {
    return static_cast<double>(b) > static_cast<double>(a) + static_cast<double>(epsilon);
}

// The distance is rounded to float before it meets the tolerance.
bool withinTolerance(float a, float b) {
    float distance = static_cast<float>(std::fabs(static_cast<double>(a) - static_cast<double>(b)));
    return distance < epsilon;
}

} // namespace

float compareWithTolerance(int32_t mode, float a, float b) {
    bool result = false;
    switch (mode) {
    case 0:
        result = clearlyBelow(a, b);
        break;
    case 1:
        result = clearlyBelow(a, b) || withinTolerance(a, b);
        break;
    case 2:
        result = withinTolerance(a, b);
        break;
    case 3:
        result = !clearlyBelow(a, b);
        break;
    case 4:
        result = !clearlyBelow(a, b) && !withinTolerance(a, b);
        break;
    default:
        break;
    }
    return result ? 1.0f : 0.0f;
}

void Clamp::update() {
    if (!dirty) return;
    float low = lower.getValue();
    value = low;
    if (hasFloatInputs(1)) value = in(0);
    float high = upper.getValue();
    if (low > value)
        value = low;
    else if (value > high)
        value = high;
    clearDirty();
}

void MathCompare::update() {
    if (!dirty) return;
    value = 0.0f;
    if (hasFloatInputs(2)) {
        float a = in(0);
        float b = in(1);
        value = compareWithTolerance(mode.getValue(), a, b);
    }
    clearDirty();
}

void MathMap::update() {
    if (!dirty) return;
    clearDirty();
    if (!hasFloatInputs(1)) return;
    double x = in(0);
    auto from = inputRange.getComponents();
    auto to = outputRange.getComponents();
    // An empty input range is an IEEE division by zero in double: an
    // infinity or NaN, never a trap.
    value = static_cast<float>((x - from[0]) * (static_cast<double>(to[1]) - to[0]) /
                                   (static_cast<double>(from[1]) - from[0]) +
                               to[0]);
}

void Threshold::update() {
    if (!dirty) return;
    clearDirty();
    if (!hasFloatInputs(1)) return;
    float x = in(0);
    value = x > threshold.getValue() ? 1.0f : 0.0f;
}

} // namespace lantern
