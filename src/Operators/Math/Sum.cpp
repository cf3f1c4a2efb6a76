/*
 * Adds up a clipped slice of an array input, refreshing a dirty source before reading its array.
 */
#include "Operators/Math/Sum.h"

#include <algorithm>

#include "Operators/Array/ArrayOperator.h"

namespace lantern {

void Sum::update() {
    if (!dirty) return;
    clearDirty();
    auto* source = inputs.size() == 1 ? inputAs<ArrayOperator>(0) : nullptr;
    if (!source) return;
    if (source->isDirty()) source->update();
    const FloatArray& array = source->getArray();
    auto range = indexRange.getComponents();
    // Range 0 to 512 on 256 elements stops at 256; a start past the end leaves 0.
    int32_t last = std::min(array.count(), range[1]);
    value = 0.0f;
    for (int32_t i = std::max(range[0], 0); i < last; ++i)
        value += array[i];
}

} // namespace lantern
