#include "scenefile/TypeTable.h"

namespace lantern {

void addMeshTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
