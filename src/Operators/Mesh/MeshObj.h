#pragma once
// A mesh as Wavefront OBJ text, for looking at it in other tools: every
// vertex becomes one position (v), normal (vn) and texture coordinate
// (vt, from uv0) with the same index; points become `p`, lines `l`,
// triangles and quads `f` statements, in the mesh's order. Colours,
// tangents, binormals and uv1 are not written. Floats are written with 9
// significant digits, so they read back to the same values; a NaN or
// infinity, which OBJ readers refuse, is written as 0 and counted in a
// comment.

#include <string>

#include "Operators/Mesh/Mesh.h"

namespace lantern {

std::string meshToObj(const Mesh& mesh);

} // namespace lantern
