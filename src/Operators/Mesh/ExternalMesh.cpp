#include "Operators/Mesh/ExternalMesh.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ByteReader.h"

namespace lantern {

namespace {

struct Corner {
    int32_t position, normal, tangent, binormal, colour;
    int32_t uvCount;
    int32_t firstUv; // -1 when the corner has none
};

// A table of n records of T read as one block (the host is little-endian).
template <typename T> std::vector<T> readTable(ByteReader& r, const char* what) {
    static_assert(std::is_trivially_copyable_v<T>);
    const int32_t n = r.readCount(what, sizeof(T));
    std::vector<T> out(static_cast<size_t>(n));
    if (n > 0)
        std::memcpy(out.data(), r.readBytes(static_cast<size_t>(n) * sizeof(T), what).data(), n * sizeof(T));
    return out;
}

// An index into a list of `count`; negative means none where `optional`.
// The index belongs to corner or face `owner`.
int32_t readIndex(ByteReader& r, size_t count, const char* field, const char* list, const char* ownerKind,
                  size_t owner, bool optional = false) {
    const size_t at = r.offset();
    const int32_t i = r.readInt32(field);
    if ((optional && i < 0) || (i >= 0 && static_cast<size_t>(i) < count)) return i;
    r.failAt(at, ErrorCode::BadMesh,
             std::string(field) + " " + std::to_string(i) + " of " + ownerKind + " " + std::to_string(owner) +
                 " is outside the " + std::to_string(count) + " " + list +
                 (optional ? " (negative: none)" : ""));
}

} // namespace

void ExternalMesh::readParameters(ByteReader& r) {
    clearMesh();
    const auto positions = readTable<Vector3>(r, "mesh position count");
    const auto normals = readTable<Vector3>(r, "mesh normal count");
    const auto tangents = readTable<Vector3>(r, "mesh tangent count");
    const auto binormals = readTable<Vector3>(r, "mesh binormal count");
    const auto colours = readTable<std::array<uint8_t, 4>>(r, "mesh colour count");
    const auto uvs = readTable<Vector2>(r, "mesh uv count");

    // A corner is at least 24 bytes: five indices and its uv index count.
    std::vector<Corner> corners(static_cast<size_t>(r.readCount("mesh corner count", 24)));
    for (size_t k = 0; k < corners.size(); ++k) {
        Corner& c = corners[k];
        c.position = readIndex(r, positions.size(), "position index", "positions", "corner", k);
        c.normal = readIndex(r, normals.size(), "normal index", "normals", "corner", k);
        c.tangent = readIndex(r, tangents.size(), "tangent index", "tangents", "corner", k, true);
        c.binormal = readIndex(r, binormals.size(), "binormal index", "binormals", "corner", k, true);
        c.colour = readIndex(r, colours.size(), "colour index", "colours", "corner", k);
        c.uvCount = r.readCount("corner uv index count", 4);
        c.firstUv = -1;
        for (int32_t u = 0; u < c.uvCount; ++u) {
            const int32_t uv = readIndex(r, uvs.size(), "uv index", "uvs", "corner", k);
            if (u == 0) c.firstUv = uv;
        }
    }

    // The corners of the triangles, then of the quads, in face order.
    std::vector<int32_t> triangleCorners, quadCorners;
    const int32_t faceCount = r.readCount("mesh face count", 4);
    for (int32_t f = 0; f < faceCount; ++f) {
        const size_t at = r.offset();
        const int32_t n = r.readCount("face corner count", 4);
        if (n != 3 && n != 4)
            r.failAt(at, ErrorCode::BadMesh,
                     "face " + std::to_string(f) + " has " + std::to_string(n) +
                         " corners; faces have 3 or 4");
        auto& list = n == 3 ? triangleCorners : quadCorners;
        for (int32_t k = 0; k < n; ++k)
            list.push_back(readIndex(r, corners.size(), "corner index", "corners", "face", f));
    }

    const int64_t vertices = static_cast<int64_t>(triangleCorners.size() + quadCorners.size());
    if (vertices == 0 || !withinVertexLimit(vertices, "ExternalMesh")) return;

    // Every corner a face uses must have as many uv indices as the first
    // one, and at most 2; otherwise the mesh is left empty.
    const int32_t firstUsed = triangleCorners.empty() ? quadCorners[0] : triangleCorners[0];
    const int32_t uvReference = corners[firstUsed].uvCount;
    for (const auto* list : {&triangleCorners, &quadCorners})
        for (int32_t k : *list) {
            const int32_t count = corners[k].uvCount;
            if (count == uvReference && count <= 2) continue;
            std::fprintf(
                stderr,
                "lantern: warning: ExternalMesh: corner %d has %d uv indices where the first corner used "
                "has %d (at most 2 allowed); the mesh is left empty\n",
                k, count, uvReference);
            return;
        }

    mesh_.vertices.resizeForOverwrite(static_cast<int32_t>(vertices));
    mesh_.triangleCount = static_cast<int32_t>(triangleCorners.size() / 3);
    mesh_.quadCount = static_cast<int32_t>(quadCorners.size() / 4);
    MeshVertex* out = mesh_.vertices.data();
    for (const auto* list : {&triangleCorners, &quadCorners})
        for (int32_t k : *list) {
            const Corner& c = corners[k];
            MeshVertex v;
            v.position = positions[c.position];
            v.normal = normals[c.normal];
            v.colour = colours[c.colour];
            if (c.tangent >= 0) v.tangent = tangents[c.tangent];
            if (c.binormal >= 0) v.binormal = binormals[c.binormal];
            if (c.firstUv >= 0) v.uv0 = v.uv1 = uvs[c.firstUv];
            *out++ = v;
        }
}

} // namespace lantern
