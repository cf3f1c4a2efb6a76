#pragma once
// `lantern eval` for arrays: the elements, one value a line.

#include "core/EvalRequest.h"

namespace lantern {

class Operator;

// NotMine for operators that are not arrays.
EvalResult evalArray(Operator& op, const EvalRequest& request);

} // namespace lantern
