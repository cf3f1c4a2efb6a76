/*
 * Each update returns at once while its operator is clean; otherwise it pulls its inputs, stores
 * the result in value and clears the dirty flag last.
 */
#include "Operators/Math/Arithmetic.h"

#include <cmath>

namespace lantern {

namespace {

// Only an exact zero, of either sign, is replaced; a tiny divisor such as 1e-30 passes through.
float nonZeroDivisor(float d) {
    return d == 0.0f ? 1.0f : d;
}

} // namespace

void Add::update() {
    if (!dirty) return;
    value = 0.0f;
    for (int32_t i = 0; i < inputs.size(); ++i)
        if (auto* source = inputAs<FloatOperator>(i)) value += source->getValue();
    // Inputs of another class were skipped above, so they do not void the sum.
    clearDirty();
}

void Sub::update() {
    if (!dirty) return;
    value = 0.0f;
    if (hasFloatInputs(2)) {
        float a = in(0);
        float b = in(1);
        value = a - b;
    }
    clearDirty();
}

void Multiply::update() {
    if (!dirty) return;
    // Passing the list's own size leaves only the class of each input to check.
    if (inputs.size() >= 2 && hasFloatInputs(inputs.size())) {
        value = 1.0f;
        for (int32_t i = 0; i < inputs.size(); ++i)
            value *= in(i);
    }
    clearDirty();
}

void Div::update() {
    if (!dirty) return;
    value = 0.0f;
    if (hasFloatInputs(2)) {
        // The divisor is pulled before the dividend.
        float d = nonZeroDivisor(in(1));
        value = in(0) / d;
    }
    clearDirty();
}

void Mod::update() {
    if (!dirty) return;
    value = 0.0f;
    if (hasFloatInputs(2)) {
        float d = nonZeroDivisor(in(1));
        value = std::fmod(in(0), d);
    }
    clearDirty();
}

} // namespace lantern
