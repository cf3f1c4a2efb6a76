#include "scenefile/TypeTable.h"

namespace lantern {

void addMathTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
