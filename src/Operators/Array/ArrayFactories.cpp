// The classes of the array family, registered by their type ids.
#include "Operators/Array/ArrayOperators.h"
#include "core/OperatorFactories.h"

namespace lantern {

void addArrayFactories(OperatorFactories& factories) {
    factories.add<ArrayFFT>();
    factories.add<ArrayConstant>();
    factories.add<ArrayFIFO>();
    factories.add<ArrayFromSpline>();
}

} // namespace lantern
