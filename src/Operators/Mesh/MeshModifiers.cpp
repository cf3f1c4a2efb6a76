/*
 * Builds three kinds of mesh from input meshes: a concatenation, a transformed copy and a copy
 * with displaced faces. Each build pulls its inputs first, reads their meshes and writes its own
 * mesh_. The section order points, lines, triangles, quads holds throughout: MeshAdd merges
 * section by section, MeshTransform copies vertex for vertex, and MeshExplode starts at the first
 * triangle.
 */
#include "Operators/Mesh/MeshModifiers.h"

#include <cstring>
#include <vector>

#include "Operators/Mesh/MeshMath.h"
#include "Operators/Mesh/VertexWriter.h"
#include "math/Noise.h"

namespace lantern {

namespace {

// The first vertex and vertex count of section `kind` (0 points, 1 lines,
// 2 triangles, 3 quads).
struct Section {
    int32_t first, count;
};
// With 2 points, 1 line, 1 triangle and 1 quad the sections are {0, 2}, {2, 2}, {4, 3} and {7, 4}.
Section section(const Mesh& m, int kind) {
    switch (kind) {
    case 0:
        return {0, m.pointCount};
    case 1:
        return {m.firstLineVertex(), 2 * m.lineCount};
    case 2:
        return {m.firstTriangleVertex(), 3 * m.triangleCount};
    default:
        return {m.firstQuadVertex(), 4 * m.quadCount};
    }
}

} // namespace

void MeshAdd::build() {
    clearMesh();
    std::vector<const Mesh*> parts;
    // 64-bit sums, so that adding up the inputs cannot wrap before the limit check; once that
    // passes, the casts to int32_t below lose nothing.
    int64_t counts[4] = {0, 0, 0, 0}, vertices = 0;
    for (int32_t i = 0; i < inputs.size(); ++i) {
        MeshOperator* in = pullMeshInput(i);
        if (!in) continue;
        const Mesh& m = in->getMesh();
        parts.push_back(&m);
        counts[0] += m.pointCount, counts[1] += m.lineCount, counts[2] += m.triangleCount,
            counts[3] += m.quadCount;
        vertices += m.vertices.size();
    }
    if (vertices == 0 || !withinVertexLimit(vertices, "MeshAdd")) return;
    mesh_.vertices.resizeForOverwrite(static_cast<int32_t>(vertices));
    mesh_.pointCount = static_cast<int32_t>(counts[0]);
    mesh_.lineCount = static_cast<int32_t>(counts[1]);
    mesh_.triangleCount = static_cast<int32_t>(counts[2]);
    mesh_.quadCount = static_cast<int32_t>(counts[3]);
    MeshVertex* out = mesh_.vertices.data();
    // Inputs A and B with a triangle and a quad each give B's triangle, A's triangle, B's quad,
    // A's quad.
    for (int kind = 0; kind < 4; ++kind)
        for (auto m = parts.rbegin(); m != parts.rend(); ++m) {
            const Section s = section(**m, kind);
            if (s.count == 0) continue;
            std::memcpy(out, (*m)->vertices.data() + s.first,
                        static_cast<size_t>(s.count) * sizeof(MeshVertex));
            out += s.count;
        }
}

void MeshTransform::build() {
    MeshOperator* in = inputs.size() == 1 ? pullMeshInput(0) : nullptr;
    if (!in) {
        clearMesh();
        return;
    }
    const Mesh& source = in->getMesh();
    const Matrix4 m =
        pivotTransform(translation.getVector(), rotation.getVector(), scale.getVector(), pivot.getVector());
    const PointTransform points(m), directions(withoutTranslation(m));
    // Every attribute comes from the input, so a changed colour or uv
    // reaches the output even when the vertex count stays the same; copied
    // and transformed in one pass.
    copyCounts(source);
    // Taken after copyCounts, since sizing mesh_ can move its storage.
    VertexWriter out(mesh_.vertices.data(),
                     int64_t{source.vertices.size()} * static_cast<int64_t>(sizeof(MeshVertex)));
    for (const MeshVertex& from : source.vertices) {
        MeshVertex& v = out.next();
        v = from;
        points.apply(from.position, v.position);
        directions.apply(from.normal, v.normal);
    }
}

void MeshExplode::build() {
    MeshOperator* in = inputs.size() == 1 ? pullMeshInput(0) : nullptr;
    if (!in) {
        clearMesh();
        return;
    }
    const int32_t noiseSeed = seed.getValue();
    const float scaleNoise = amount.getValue(), shift = offset.getValue();
    const Vector3 centre = center.getVector();
    mesh_.copyFrom(in->getMesh());

    // Moves the n corners starting at v along the direction from the centre
    // to their centroid (corner sum x factor).
    auto push = [&](MeshVertex* v, int n, float factor) {
        Vector3 sum = v[0].position;
        for (int k = 1; k < n; ++k)
            sum = sum + v[k].position;
        const Vector3 c = sum * factor - centre;
        // c is already relative to the centre, so moving the centre changes the noise too. A
        // component of 0.0125 becomes 12, and faces whose components truncate to the same integers
        // get the same noise.
        const float h = noise1(noiseSeed, truncateToInt32(static_cast<double>(c.y) * 1000.0)) +
                        noise1(noiseSeed, truncateToInt32(static_cast<double>(c.x) * 1000.0)) +
                        noise1(noiseSeed, truncateToInt32(static_cast<double>(c.z) * 1000.0));
        Vector3 d = c;
        d.normalize();
        // One move for all corners keeps the face's shape: h 0.5, amount 2 and offset 1 shift it 2
        // units along d.
        const Vector3 move = d * (h * scaleNoise + shift);
        for (int k = 0; k < n; ++k)
            v[k].position = v[k].position + move;
    };
    // After the last triangle v stands at the first quad vertex, so the second loop carries on
    // from there.
    MeshVertex* v = mesh_.vertices.data() + mesh_.firstTriangleVertex();
    for (int32_t t = 0; t < mesh_.triangleCount; ++t, v += 3)
        push(v, 3, 0.333f);
    for (int32_t q = 0; q < mesh_.quadCount; ++q, v += 4)
        push(v, 4, 0.25f);
}

} // namespace lantern
