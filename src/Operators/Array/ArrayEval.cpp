/*
 * Brings an array operator up to date if it is dirty, then prints its elements with nine
 * significant digits, enough to restore each float exactly.
 */
#include "Operators/Array/ArrayEval.h"

#include <cstdio>

#include "Operators/Array/ArrayOperator.h"

namespace lantern {

EvalResult evalArray(Operator& op, const EvalRequest& request) {
    auto* array = dynamic_cast<ArrayOperator*>(&op);
    if (!array) return EvalResult::NotMine;
    if (array->isDirty()) array->update();
    const FloatArray& values = array->getArray();
    for (int32_t i = 0; i < values.count(); ++i)
        std::fprintf(request.out, "%.9g\n", values[i]);
    return EvalResult::Done;
}

} // namespace lantern
