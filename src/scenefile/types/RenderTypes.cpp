#include "scenefile/TypeTable.h"

namespace lantern {

void addRenderTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
