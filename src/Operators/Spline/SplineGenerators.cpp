/*
 * Computes each point straight from t and the current parameter values, keeping no state between
 * calls.
 */
#include "Operators/Spline/SplineGenerators.h"

#include <cmath>
#include <utility>

namespace lantern {

Vector3 SplineLine::getPoint(float t) {
    return origin.getVector() + direction.getVector() * t;
}

namespace {

float interpolate(float a, float b, double f) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * f);
}

} // namespace

Vector3 SplineRamp::getPoint(float t) {
    float ta = timeA.getValue();
    float tb = timeB.getValue();
    Vector3 pa = pointA.getVector();
    Vector3 pb = pointB.getVector();
    // Points swap along with their times, so each stays with its own key.
    if (ta > tb) {
        std::swap(ta, tb);
        std::swap(pa, pb);
    }
    if (t <= ta) return pa;
    if (t >= tb) return pb;
    // Equal times never reach this division, as the two tests above catch every number t. Keys at
    // 2 and 4 with t = 2.5 give f = 0.25.
    double f = (static_cast<double>(t) - ta) / (static_cast<double>(tb) - ta);
    return {interpolate(pa.x, pb.x, f), interpolate(pa.y, pb.y, f), interpolate(pa.z, pb.z, f)};
}

Vector3 SplineSpiral::getPoint(float t) {
    return {static_cast<float>(std::sin(static_cast<double>(t))), t,
            static_cast<float>(std::cos(static_cast<double>(t)))};
}

} // namespace lantern
