#pragma once
// Wavefront OBJ text to the embedded mesh record of ExternalMesh.

#include <string>
#include <string_view>

#include "core/MeshRecord.h"

namespace lantern {

// Reads positions (v), normals (vn), texture coordinates (vt) and faces (f)
// of 3 or 4 corners; corners are v, v/vt, v//vn or v/vt/vn, indices from 1
// or negative (counted back from the latest). Other statements (groups,
// materials, smoothing, lines) are ignored. One record corner is made per
// distinct index triple. Faces whose corners have no normal get their
// flat face normal; every corner uses one white colour. Every corner must
// have a texture coordinate or none may: the mesh is otherwise dropped
// when it is built. Throws AssetError naming fileName and the line.
MeshRecord meshFromObj(std::string_view text, const std::string& fileName);

} // namespace lantern
