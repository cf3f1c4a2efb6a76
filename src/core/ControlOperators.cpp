#include "core/ControlOperators.h"

#include <cstdio>
#include <cstring>

namespace lantern {

void SwitchFloat::update() {
    if (!isDirty()) return;
    clearDirty();
    if (inputs.size() == 0) return;
    uint32_t i = static_cast<uint32_t>(index.getValue());
    uint32_t count = static_cast<uint32_t>(inputs.size());
    if (i >= count) i = count - 1;
    if (auto* chosen = inputAs<FloatOperator>(static_cast<int32_t>(i))) value = chosen->getValue();
}

void StringToFloat::update() {
    if (!isDirty()) return;
    clearDirty();
    auto* source = inputs.size() == 1 ? inputAs<StringOperator>(0) : nullptr;
    if (!source || source->getValue().length() == 0) {
        value = -1.0f;
        return;
    }
    float parsed = 0;
    // A UTF-8 text's byte-order mark is no part of the number.
    const char* text = source->getValue().text();
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    int converted = std::sscanf(text, "%f", &parsed);
    if (converted == 1)
        value = parsed;
    else if (converted == 0)
        value = 0.0f;
    // EOF: only blanks before the end; the value stays.
}

} // namespace lantern
