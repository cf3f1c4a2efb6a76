#include "scenefile/TypeTable.h"

namespace lantern {

void addSplineTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
