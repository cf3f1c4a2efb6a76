/*
 * Looks up operators by item id, throwing a FormatError when the id names none, and empties the
 * table.
 */
#include "core/ItemTable.h"

#include <algorithm>
#include <string>

namespace lantern {

Operator* ItemTable::resolve(int32_t id, const char* what) const {
    // Must come first, as slots_[id] below has no bounds check. Slot 0 exists but is refused.
    if (id <= 0 || id >= kSlots)
        throw FormatError(ErrorCode::BadItemId, FormatError::kNoOffset,
                          std::string(what) + " names item " + std::to_string(id) + ", outside 1..9999");
    if (!slots_[id])
        throw FormatError(ErrorCode::BadItemId, FormatError::kNoOffset,
                          std::string(what) + " names item " + std::to_string(id) + ", which is empty");
    return slots_[id];
}

void ItemTable::clear() {
    std::fill(slots_.begin(), slots_.end(), nullptr);
}

} // namespace lantern
