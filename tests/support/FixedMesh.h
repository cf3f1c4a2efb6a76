#pragma once
// A mesh operator whose output is whatever the test gives it: the four
// counts and the vertices, in the mesh's order (points, lines, triangles,
// quads). set() replaces the mesh and invalidates the operator, as a
// rebuilding source would; update() then only counts the rebuilds.

#include <initializer_list>
#include <vector>

#include "Operators/Mesh/MeshOperator.h"

namespace lantern::test {

class FixedMesh : public MeshOperator {
  public:
    FixedMesh() = default;
    FixedMesh(int32_t points, int32_t lines, int32_t triangles, int32_t quads,
              const std::vector<MeshVertex>& vertices) {
        set(points, lines, triangles, quads, vertices);
    }

    void set(int32_t points, int32_t lines, int32_t triangles, int32_t quads,
             const std::vector<MeshVertex>& vertices) {
        mesh_.clear();
        mesh_.pointCount = points;
        mesh_.lineCount = lines;
        mesh_.triangleCount = triangles;
        mesh_.quadCount = quads;
        mesh_.vertices.resizeForOverwrite(static_cast<int32_t>(vertices.size()));
        for (size_t i = 0; i < vertices.size(); ++i)
            mesh_.vertices[static_cast<int32_t>(i)] = vertices[i];
        LANTERN_ASSERT(mesh_.consistent(), "FixedMesh: counts disagree with the vertices given");
        invalidate();
    }
    // Direct access for tests that change one attribute in place; call
    // invalidate() afterwards.
    Mesh& mesh() { return mesh_; }

    int updates = 0;

  protected:
    void build() override { ++updates; }
};

// A vertex at a position with the other attributes at their defaults.
inline MeshVertex vertexAt(float x, float y, float z) {
    MeshVertex v;
    v.position = {x, y, z};
    return v;
}

} // namespace lantern::test
