/*
 * Prints evenly spaced points of a spline as text, once the operator has proved to be a spline and
 * the request to hold a sample count of at least 1.
 */
#include "Operators/Spline/SplineEval.h"

#include <cstdio>

#include "Operators/Spline/SplineOperator.h"

namespace lantern {

EvalResult evalSpline(Operator& op, const EvalRequest& request) {
    auto* spline = dynamic_cast<SplineOperator*>(&op);
    if (!spline) return EvalResult::NotMine;
    if (request.sampleCount < 1) {
        std::fprintf(stderr, "lantern: eval: a spline needs --samples FROM:TO:COUNT\n");
        return EvalResult::Failed;
    }
    if (spline->isDirty()) spline->update();
    const int n = request.sampleCount;
    const double from = request.sampleFrom;
    // From 0 to 1 with 5 samples, k = 1 gives 0 + 1 * 1 / 4 = 0.25.
    const double span = static_cast<double>(request.sampleTo) - from;
    for (int k = 0; k < n; ++k) {
        // One sample sits at sampleFrom; with more, the last is exactly sampleTo.
        float t = n == 1 ? request.sampleFrom
                         : (k == n - 1 ? request.sampleTo : static_cast<float>(from + span * k / (n - 1)));
        Vector3 p = spline->getPoint(t);
        // Nine significant digits are enough to read back the same float.
        std::fprintf(request.out, "%.9g %.9g %.9g\n", p.x, p.y, p.z);
    }
    return EvalResult::Done;
}

} // namespace lantern
