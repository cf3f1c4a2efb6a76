#pragma once
// `lantern eval` of a scene node: the node drawn as a whole scene, without
// a display, and written as a PNG.

#include "core/EvalRequest.h"

namespace lantern {

class Operator;

// Draws the node through a scene renderer into a cleared, transparent
// destination of the demo's screen size (eval's --size sets it) and writes
// the picture to --out. NotMine for operators that are not scene nodes.
// Call it before anything updates the node: the GL context comes into
// being here.
EvalResult evalScene(Operator& op, const EvalRequest& request);

} // namespace lantern
