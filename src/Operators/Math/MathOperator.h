#pragma once
// Base of the float math operators. Their value is always computed from
// their inputs, so the file record holds only their own parameters: the
// plain Operator reading and linking replace the FloatOperator value record.
//
// Inputs are float operators. An input of another class (which a damaged
// or hand-edited file could wire) is treated like a wrong input count:
// each operator then takes the same guard path it takes for a missing input.

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/ValueOperators.h"

namespace lantern {

class MathOperator : public FloatOperator {
  public:
    void readParameters(ByteReader& reader) override { Operator::readParameters(reader); }
    void link(const ItemTable& items) override { Operator::link(items); }

  protected:
    // True when there are exactly `count` inputs and all are float operators.
    bool hasFloatInputs(int32_t count) const {
        if (inputs.size() != count) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!inputAs<FloatOperator>(i)) return false;
        return true;
    }
    // Input i's value; only after hasFloatInputs said yes.
    float in(int32_t i) const { return static_cast<FloatOperator*>(inputs[i])->getValue(); }
};

// Truncation toward zero that stays defined for every float: values beyond
// the int32 range saturate and NaN gives 0 (a plain cast is undefined there).
inline int32_t truncateToInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

} // namespace lantern
