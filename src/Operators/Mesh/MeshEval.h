#pragma once
// `lantern eval` for meshes: the counts and every vertex as text, or the
// mesh as an OBJ file with --out PATH.obj.

#include "core/EvalRequest.h"

namespace lantern {

class Operator;

// NotMine for operators that are not meshes. Printed: one line
// "points P lines L triangles T quads Q", then one line per vertex in
// vertex order with 20 fields: position, tangent, binormal, normal (x y z
// each), colour (r g b a, integers 0..255), uv0, uv1 (u v each); floats
// with %.9g.
EvalResult evalMesh(Operator& op, const EvalRequest& request);

} // namespace lantern
