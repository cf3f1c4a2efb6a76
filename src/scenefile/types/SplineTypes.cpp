// Spline operators: functions of a parameter t, composed like the other families.

#include "scenefile/TypeTable.h"

namespace lantern {

void addSplineTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({83,
                 "SplineCache",
                 Family::Spline,
                 {},
                 {{"start", P::Float}, {"length", P::Float}, {"resolution", P::Int}}});
    t.push_back({84, "SplineAdd", Family::Spline, {}, {}});
    // translation.w is the parameter offset, scale.w the parameter scale.
    t.push_back(
        {85,
         "SplineTransform",
         Family::Spline,
         {},
         {{"translation", P::Vector4Float}, {"rotation", P::Vector3Float}, {"scale", P::Vector4Float}}});
    t.push_back({86, "SplineSpiral", Family::Spline, {}, {}});
    t.push_back({87,
                 "SplineLine",
                 Family::Spline,
                 {},
                 {{"origin", P::Vector3Float}, {"direction", P::Vector3Float}}});
    t.push_back({88,
                 "SplineNoise",
                 Family::Spline,
                 {},
                 {{"order", P::Int},
                  {"knotOffset", P::Float},
                  {"direction", P::Vector3Float},
                  {"step", P::Float},
                  {"amplitude", P::Vector3Float},
                  {"seed", P::Int},
                  {"pointCount", P::Int}}});
    t.push_back({89, "SplineSmooth", Family::Spline, {}, {{"sampleCount", P::Int}, {"spacing", P::Float}}});
    t.push_back({109, "SplineFromArray", Family::Spline, {}, {}});
    t.push_back({115,
                 "SplineRamp",
                 Family::Spline,
                 {},
                 {{"timeA", P::Float},
                  {"pointA", P::Vector3Float},
                  {"timeB", P::Float},
                  {"pointB", P::Vector3Float}}});
}

} // namespace lantern
