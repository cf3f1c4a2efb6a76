// The classes of the spline family, registered by their type ids.
#include "Operators/Spline/SplineCache.h"
#include "Operators/Spline/SplineCombinators.h"
#include "Operators/Spline/SplineFromArray.h"
#include "Operators/Spline/SplineGenerators.h"
#include "Operators/Spline/SplineNoise.h"
#include "core/OperatorFactories.h"

namespace lantern {

// The calls run in rising kTypeId order, from 83 for the cache to 115 for the ramp, with a gap
// between 89 and 109. A new spline class needs its own line here and an unused id.
void addSplineFactories(OperatorFactories& factories) {
    factories.add<SplineCache>();
    factories.add<SplineAdd>();
    factories.add<SplineTransform>();
    factories.add<SplineSpiral>();
    factories.add<SplineLine>();
    factories.add<SplineNoise>();
    factories.add<SplineSmooth>();
    factories.add<SplineFromArray>();
    factories.add<SplineRamp>();
}

} // namespace lantern
