/*
 * Keeps a plain and a measured creator per type id. Lookups use find() instead of operator[], so
 * asking for an unknown id returns null and leaves no empty entry behind in the map.
 */
#include "core/OperatorFactories.h"

#include "core/Assert.h"

namespace lantern {

void OperatorFactories::add(int32_t typeId, OperatorCreator create, OperatorCreator createProfiled) {
    LANTERN_ASSERT(creators_.find(typeId) == creators_.end(), "two classes registered for one type id");
    LANTERN_ASSERT(create && createProfiled, "a type registered without both creators");
    creators_[typeId] = {create, createProfiled};
}

OperatorCreator OperatorFactories::find(int32_t typeId) const {
    auto it = creators_.find(typeId);
    return it == creators_.end() ? nullptr : it->second.plain;
}

OperatorCreator OperatorFactories::findProfiled(int32_t typeId) const {
    auto it = creators_.find(typeId);
    return it == creators_.end() ? nullptr : it->second.profiled;
}

} // namespace lantern
