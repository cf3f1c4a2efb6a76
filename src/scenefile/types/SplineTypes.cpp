// Spline operators: functions of a parameter t, composed like the other families.

#include "scenefile/TypeTable.h"

namespace lantern {

// Appends the rows of the spline family to the caller's table, each pairing an id with a name and
// the settings a text may give. Unlike the math and text tables, it has no closing pass that sets
// `offers`, so these rows keep what OperatorType starts with.
void addSplineTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({83,
                 "SplineCache",
                 Family::Spline,
                 {},
                 {{"start", P::Float}, {"length", P::Float, {1}}, {"resolution", P::Int, {64}}}});
    t.push_back({84, "SplineAdd", Family::Spline, {}, {}});
    // translation.w is the parameter offset, scale.w the parameter scale.
    t.push_back({85,
                 "SplineTransform",
                 Family::Spline,
                 {},
                 {{"translation", P::Vector4Float},
                  {"rotation", P::Vector3Float},
                  {"scale", P::Vector4Float, {1, 1, 1, 1}}}});
    t.push_back({86, "SplineSpiral", Family::Spline, {}, {}});
    // The direction defaults to the x axis because a zero vector would point nowhere.
    t.push_back({87,
                 "SplineLine",
                 Family::Spline,
                 {},
                 {{"origin", P::Vector3Float}, {"direction", P::Vector3Float, {1, 0, 0}}}});
    // Step and amplitude default to ones rather than being left unset, as a zero amplitude would
    // scale any noise away.
    t.push_back({88,
                 "SplineNoise",
                 Family::Spline,
                 {},
                 {{"order", P::Int, {4}},
                  {"knotOffset", P::Float},
                  {"direction", P::Vector3Float, {1, 0, 0}},
                  {"step", P::Float, {1}},
                  {"amplitude", P::Vector3Float, {1, 1, 1}},
                  {"seed", P::Int},
                  {"pointCount", P::Int, {16}}}});
    t.push_back({89,
                 "SplineSmooth",
                 Family::Spline,
                 {},
                 {{"sampleCount", P::Int, {1}}, {"spacing", P::Float, {0.1f}}}});
    t.push_back({109, "SplineFromArray", Family::Spline, {}, {}});
    // With neither time given, `timeB` is 1 while `timeA` has no listed default, which keeps the
    // two times apart; equal times would leave no interval to ramp over.
    t.push_back({115,
                 "SplineRamp",
                 Family::Spline,
                 {},
                 {{"timeA", P::Float},
                  {"pointA", P::Vector3Float},
                  {"timeB", P::Float, {1}},
                  {"pointB", P::Vector3Float, {1, 1, 1}}}});
}

} // namespace lantern
