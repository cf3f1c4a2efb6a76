// The classes of the text family, registered by their type ids.
#include "Operators/Text/TextFromFile.h"
#include "Operators/Text/TextOperators.h"
#include "Operators/Text/TextSubLine.h"
#include "core/OperatorFactories.h"

namespace lantern {

void addTextFactories(OperatorFactories& factories) {
    factories.add<TextFromFile>();
    factories.add<TextSubLine>();
    factories.add<TextAdd>();
    factories.add<TextFromFloat>();
}

} // namespace lantern
