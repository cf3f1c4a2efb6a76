/*
 * Pushes changes down the graph and forwards loading and linking to the owned parameters.
 * addInput() and insertInput() record an edge at both ends.
 */
#include "core/Operator.h"

#include "core/ByteReader.h"
#include "core/ItemTable.h"

namespace lantern {

Operator::~Operator() = default;

// This recursion ends only at nodes without dependents, so the graph must have no cycles.
void Operator::invalidate() {
    ++version;
    dirty = true;
    // The count is read on every step: an override may add dependents.
    for (int32_t i = 0; i < dependents.size(); ++i)
        if (Operator* d = dependents[i]) d->invalidate();
}

void Operator::readParameters(ByteReader& reader) {
    for (auto& p : parameters_)
        if (p) p->readParameters(reader);
}

void Operator::link(const ItemTable& items) {
    for (auto& p : parameters_)
        if (p) p->link(items);
}

void Operator::registerAsDependent() {
    for (auto& p : parameters_)
        if (p && !p->dependents.contains(this)) p->dependents.append(this);
}

// Empties the slots but keeps them: parameterCount() is unchanged, and the loops above have to
// test for null.
void Operator::deleteParameters() {
    for (auto& p : parameters_)
        p.reset();
}

void Operator::addInput(Operator* source) {
    inputs.append(source);
    source->dependents.append(this);
}

void Operator::insertInput(Operator* source, int32_t position) {
    if (position > inputs.size()) position = inputs.size();
    inputs.insert(1, &source, position);
    source->dependents.append(this);
}

} // namespace lantern
