#pragma once
// Wavefront OBJ text to the embedded mesh record of ExternalMesh.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MeshRecord.h"

namespace lantern {

// Reads positions (v, optionally followed by an r g b colour from 0 to 1),
// normals (vn), texture coordinates (vt) and faces (f); corners are v,
// v/vt, v//vn or v/vt/vn, indices from 1 or negative (counted back from the
// latest). Faces of 3 or 4 corners are kept as they are; faces of more are
// triangulated (ear clipping, so concave outlines come out right); an
// outline walked several times over is read once. One record corner is
// made per distinct index triple. Faces whose corners have no normal get
// their flat face normal; corners are white unless their position has a
// colour. When some corners have a texture coordinate, those without one
// get (0, 0), with a warning. Points (p) and lines (l) are dropped with
// one warning saying how many; groups, materials and smoothing are
// ignored. The text is UTF-8, or UTF-16 with a byte-order mark.
// Throws AssetError naming fileName (and the line, where there is one)
// for malformed text and for a file without faces. Warnings go to stderr,
// or into `warnings` when given.
MeshRecord meshFromObj(std::string_view text, const std::string& fileName,
                       std::vector<std::string>* warnings = nullptr);

// The record as OBJ text that meshFromObj reads back to exactly the same
// record, or nothing when OBJ cannot carry it: tangents, colours other than
// the one white, corners with more than one uv, faces of other than 3 or 4
// corners, unused or repeated corners, numbers OBJ cannot spell. `title`
// goes into the comment at the top.
std::optional<std::string> objThatReadsBack(const MeshRecord& mesh, const std::string& title);

} // namespace lantern
