#include "core/OperatorFactories.h"

#include "core/Assert.h"

namespace lantern {

void OperatorFactories::add(int32_t typeId, OperatorCreator create) {
    LANTERN_ASSERT(creators_.find(typeId) == creators_.end(), "two classes registered for one type id");
    creators_[typeId] = create;
}

OperatorCreator OperatorFactories::find(int32_t typeId) const {
    auto it = creators_.find(typeId);
    return it == creators_.end() ? nullptr : it->second;
}

} // namespace lantern
