#include "scenefile/TypeTable.h"

namespace lantern {

void addSceneTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
