#pragma once
// `lantern eval` for bitmap operators: brings the operator up to date and
// writes its bitmap as an RGBA PNG to the request's output path.

#include "core/EvalRequest.h"

namespace lantern {

class Operator;

// NotMine for operators outside the bitmap family; Failed (with a message
// on stderr) when there is no --out path or the PNG cannot be written.
EvalResult evalBitmap(Operator& op, const EvalRequest& request);

} // namespace lantern
