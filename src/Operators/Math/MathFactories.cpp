// The classes of the math family, registered by their type ids.
#include "Operators/Math/Arithmetic.h"
#include "Operators/Math/Comparison.h"
#include "Operators/Math/NoiseOperators.h"
#include "Operators/Math/Pid.h"
#include "Operators/Math/Sum.h"
#include "core/OperatorFactories.h"

namespace lantern {

// Entries stand in ascending kTypeId order, from Noise at 11 to Mod at 111, which makes a clash of
// ids easy to spot. A new math class needs its own line here to be registered with the family.
void addMathFactories(OperatorFactories& factories) {
    factories.add<Noise>();
    factories.add<Multiply>();
    factories.add<PerlinNoise1D>();
    factories.add<Sub>();
    factories.add<Sum>();
    factories.add<Clamp>();
    factories.add<Pid>();
    factories.add<MathMap>();
    factories.add<Add>();
    factories.add<MathCompare>();
    factories.add<Threshold>();
    factories.add<Div>();
    factories.add<Mod>();
}

} // namespace lantern
