#pragma once
// `lantern eval` of a render operator: its output drawn without a display
// and written as a PNG.

#include "core/EvalRequest.h"

namespace lantern {

class Operator;

// Draws the operator in a hidden window of the demo's screen size and
// writes its output to --out as a PNG. NotMine for other operators. Call
// it before anything updates the operator: the GL context comes into
// being here.
EvalResult evalRender(Operator& op, const EvalRequest& request);

// Makes the hidden window of the demo's screen size current, once per
// process; later calls only say whether it exists. Prints the reason when
// no context can be made.
bool openEvalContext();

} // namespace lantern
