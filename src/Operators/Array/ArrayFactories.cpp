// The classes of the array family, registered by their type ids.
#include "core/OperatorFactories.h"
#include "Operators/Array/ArrayOperators.h"

namespace lantern {

void addArrayFactories(OperatorFactories& factories) {
    factories.add<ArrayFFT>();
    factories.add<ArrayConstant>();
    factories.add<ArrayFIFO>();
    factories.add<ArrayFromSpline>();
}

} // namespace lantern
