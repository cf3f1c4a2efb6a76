#include "scenefile/TypeTable.h"

namespace lantern {

void addArrayTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
