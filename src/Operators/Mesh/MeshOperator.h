#pragma once
// MeshOperator: an operator whose output is a Mesh. Primitives build it from
// their parameters, modifiers from the meshes of their inputs; the scene
// family draws it. update() rebuilds only while dirty, and after every
// rebuild the vertex array holds exactly points + 2 lines + 3 triangles +
// 4 quads vertices.

#include <cmath>
#include <cstdint>

#include "Operators/Mesh/Mesh.h"
#include "core/Operator.h"

namespace lantern {

// Flat face normals, x / sqrt(x . x) with no zero check: a degenerate face
// gets a non-finite normal. A triangle takes the cross of its edges AB and
// AC, a quad the cross of its diagonals AC and BD.
inline Vector3 unitByDivision(Vector3 n) {
    const float length = std::sqrt(dot(n, n));
    return {n.x / length, n.y / length, n.z / length};
}
inline Vector3 triangleNormal(Vector3 a, Vector3 b, Vector3 c) {
    return unitByDivision(cross(b - a, c - a));
}
inline Vector3 quadNormal(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    return unitByDivision(cross(c - a, d - b));
}

class MeshOperator : public Operator {
  public:
    // While dirty: clears the flag, then build(). The flag goes first so
    // that an invalidation arriving during the build is not lost.
    void update() override;

    // The output mesh; bring the operator up to date before reading it.
    const Mesh& getMesh() const { return mesh_; }

  protected:
    // One rebuild of mesh_; called by update() while dirty.
    virtual void build() {}

    // No vertices, all four counts 0; the storage is kept.
    void clearMesh() { mesh_.clear(); }
    // Flat normals for every triangle (cross of two edges) and quad (cross
    // of the two diagonals). Points and lines keep theirs.
    void computeFaceNormals();
    // Updates the source when dirty, then takes its counts and vertices.
    void copyMesh(MeshOperator& source);
    // Takes the four counts of a mesh and sizes the vertex array to match;
    // the caller writes every vertex.
    void copyCounts(const Mesh& source) {
        mesh_.pointCount = source.pointCount;
        mesh_.lineCount = source.lineCount;
        mesh_.triangleCount = source.triangleCount;
        mesh_.quadCount = source.quadCount;
        mesh_.vertices.resizeForOverwrite(source.vertices.size());
    }

    // Input i when it is a mesh operator, else null.
    MeshOperator* meshInput(int32_t i) const { return inputAs<MeshOperator>(i); }
    // Input i brought up to date, or null when absent or not a mesh.
    MeshOperator* pullMeshInput(int32_t i);

    // False, with one warning per operator, when a build would need more
    // than kMaxMeshVertices vertices; the caller then leaves the mesh empty.
    bool withinVertexLimit(int64_t vertices, const char* what);

    Mesh mesh_;

  private:
    bool warnedLimit_ = false;
};

} // namespace lantern
