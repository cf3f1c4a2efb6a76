/*
 * Turns type ids into operators through one registry, filled by the family functions on first use
 * and kept for later calls. createOperator checks the type table first and obeys the profiling
 * switch; constructOperator and hasOperatorClass consult only the registry.
 */
#include "loader/OperatorFactory.h"

#include "core/OperatorFactories.h"
#include "scenefile/TypeTable.h"

namespace lantern {

namespace {

const OperatorFactories& allFactories() {
    static const OperatorFactories factories = [] {
        OperatorFactories f;
        addCoreFactories(f);
        addMathFactories(f);
        addBitmapFactories(f);
        addMeshFactories(f);
        addSceneFactories(f);
        addRenderFactories(f);
        addSplineFactories(f);
        addArrayFactories(f);
        addTextFactories(f);
        return f;
    }();
    return factories;
}

bool makeProfiled = false;

} // namespace

std::unique_ptr<Operator> constructOperator(int32_t typeId) {
    OperatorCreator create = allFactories().find(typeId);
    return create ? create() : nullptr;
}

std::unique_ptr<Operator> createOperator(int32_t typeId) {
    // An id absent from the type table gives null even if a class is registered for it.
    const OperatorType* type = findOperatorType(typeId);
    if (!type || type->parameterOnly) return nullptr;
    if (!makeProfiled) return constructOperator(typeId);
    OperatorCreator create = allFactories().findProfiled(typeId);
    return create ? create() : nullptr;
}

bool hasOperatorClass(int32_t typeId) {
    return allFactories().find(typeId) != nullptr;
}

// Affects only later createOperator calls; operators already made stay as they are.
void setProfiledOperators(bool on) {
    makeProfiled = on;
}

bool profiledOperators() {
    return makeProfiled;
}

} // namespace lantern
