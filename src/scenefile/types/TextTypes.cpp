#include "scenefile/TypeTable.h"

namespace lantern {

void addTextTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
