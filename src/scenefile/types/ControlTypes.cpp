#include "scenefile/TypeTable.h"

namespace lantern {

void addControlTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
