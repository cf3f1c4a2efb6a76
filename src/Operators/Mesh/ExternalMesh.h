#pragma once
// ExternalMesh (type 50): vertices and faces stored in the file, read once
// with the operator's record and never changed afterwards. No parameters.
//
// The record: positions, normals, tangents, binormals (counts, then x y z
// each), colours (count, then R G B A bytes each), uvs (count, then u v
// each), corners (count, then per corner the position, normal, tangent,
// binormal and colour index, a uv index count and the uv indices) and
// faces (count, then per face a corner count and the corner indices).
//
// Faces of 3 corners become triangles and faces of 4 quads, triangles
// first, each kind in file order. A vertex takes its corner's position,
// normal and colour, its tangent and binormal when their index is not
// negative, and its first uv index's coordinate as both uv0 and uv1.
//
// Checked while reading, each a FormatError (BadMesh, or BadCount for a
// count that does not fit) at the offending field: every index inside the
// list it indexes (tangent and binormal may also be negative: none), and
// every face of 3 or 4 corners. A face of another size is refused rather
// than skipped: no writer of these records makes one, so it can only be
// damage. Corners whose uv index counts differ from the first corner a
// face uses, or have more than 2, give an empty mesh with one warning, as
// stored demos expect; so does a mesh of more than kMaxMeshVertices.

#include "Operators/Mesh/MeshOperator.h"

namespace lantern {

class ExternalMesh : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 50;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    // The mesh is built while reading; updating only clears the flag.
};

} // namespace lantern
