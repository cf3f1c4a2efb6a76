#pragma once
// Base of the spline operators. A spline is a function, not a stored list
// of points: getPoint(t) answers the point at parameter t.
//
// Header-only so that families which sample splines (arrays, meshes,
// scenes) need no link to the spline family's objects for the base.

#include "core/Operator.h"
#include "math/Vector.h"

namespace lantern {

class SplineOperator : public Operator {
  public:
    virtual Vector3 getPoint(float t) = 0;
};

} // namespace lantern
