#include "math/SimpleString.h"

namespace lantern {

SimpleString SimpleString::fromInt(int32_t n) {
    // Through int64 so that the most negative int32 keeps its digits.
    return SimpleString(std::to_string(static_cast<int64_t>(n)));
}

SimpleString concat(const SimpleString& a, const SimpleString& b) {
    if (a.isNone()) return b;
    if (b.isNone()) return a;
    return SimpleString(a.str() + b.str());
}

} // namespace lantern
