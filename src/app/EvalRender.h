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

class DemoSession;

// The session of the demo being evaluated, for as long as the scope
// lives: its hidden window is where the operators draw.
class EvalSessionScope {
  public:
    explicit EvalSessionScope(DemoSession& session);
    ~EvalSessionScope();
    EvalSessionScope(const EvalSessionScope&) = delete;
    EvalSessionScope& operator=(const EvalSessionScope&) = delete;
};

// Opens the evaluated session's hidden window of the demo's screen size,
// once per session; later calls only say whether it exists. Prints the
// reason when no context can be made (or no session is being evaluated).
bool openEvalContext();

} // namespace lantern
