#include "scenefile/TypeTable.h"

namespace lantern {

void addBitmapTypes(std::vector<OperatorType>& t) {
    (void)t;
}

} // namespace lantern
