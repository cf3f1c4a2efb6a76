#pragma once
// `lantern eval` for splines: prints request.sampleCount points from
// sampleFrom to sampleTo (both included) as "x y z" lines.

#include "core/EvalRequest.h"

namespace lantern {

class Operator;

// NotMine for operators that are not splines; Failed (with a message on
// stderr) when no sample count was given.
EvalResult evalSpline(Operator& op, const EvalRequest& request);

} // namespace lantern
