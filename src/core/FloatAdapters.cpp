/*
 * Passes floats through without caching: a component reads its owner's input at its own index on
 * request, and the adapter forwards update and invalidate to its components.
 */
#include "core/FloatAdapters.h"

namespace lantern {

float AdapterComponent::getValue() {
    auto* source = owner_.inputAs<FloatOperator>(index_);
    return source ? source->getValue() : 0.0f;
}

void FloatAdapter::update() {
    for (int k = 0; k < componentCount(); ++k)
        component(k)->update();
}

void FloatAdapter::invalidate() {
    ++version;
    dirty = true;
    for (int k = 0; k < componentCount(); ++k)
        component(k)->invalidate();
}

} // namespace lantern
