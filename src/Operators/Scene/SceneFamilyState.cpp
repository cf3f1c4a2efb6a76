/*
 * Keeps the scene family's shared counters in one function-local static, made on first call.
 */
#include "Operators/Scene/SceneFamilyState.h"

namespace lantern {

SceneFamilyState& sceneFamilyState() {
    static SceneFamilyState state;
    return state;
}

} // namespace lantern
