#include "Operators/Mesh/ExternalMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Operators/Mesh/VertexWriter.h"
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

namespace {

struct ListSizes {
    size_t positions, normals, tangents, binormals, colours, uvs;
};

inline int32_t loadInt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline bool inside(int32_t i, size_t count) {
    return i >= 0 && static_cast<size_t>(i) < count;
}

// Corner k at the cursor through the checked reads: throws FormatError at
// the first field that is wrong.
Corner readCornerChecked(ByteReader& r, const ListSizes& n, size_t k) {
    Corner c;
    c.position = readIndex(r, n.positions, "position index", "positions", "corner", k);
    c.normal = readIndex(r, n.normals, "normal index", "normals", "corner", k);
    c.tangent = readIndex(r, n.tangents, "tangent index", "tangents", "corner", k, true);
    c.binormal = readIndex(r, n.binormals, "binormal index", "binormals", "corner", k, true);
    c.colour = readIndex(r, n.colours, "colour index", "colours", "corner", k);
    c.uvCount = r.readCount("corner uv index count", 4);
    c.firstUv = -1;
    for (int32_t u = 0; u < c.uvCount; ++u) {
        const int32_t uv = readIndex(r, n.uvs, "uv index", "uvs", "corner", k);
        if (u == 0) c.firstUv = uv;
    }
    return c;
}

// The same read straight from the bytes, for the common case of a sound
// corner; false (nothing consumed) at anything the checked read would
// refuse.
bool readCornerFast(const uint8_t* data, size_t& pos, size_t end, const ListSizes& n, Corner& c) {
    if (end - pos < 24) return false;
    const uint8_t* p = data + pos;
    c.position = loadInt(p);
    c.normal = loadInt(p + 4);
    c.tangent = loadInt(p + 8);
    c.binormal = loadInt(p + 12);
    c.colour = loadInt(p + 16);
    c.uvCount = loadInt(p + 20);
    if (!inside(c.position, n.positions) || !inside(c.normal, n.normals) ||
        !(c.tangent < 0 || inside(c.tangent, n.tangents)) ||
        !(c.binormal < 0 || inside(c.binormal, n.binormals)) || !inside(c.colour, n.colours) ||
        c.uvCount < 0 || static_cast<size_t>(c.uvCount) > (end - pos - 24) / 4)
        return false;
    c.firstUv = c.uvCount > 0 ? loadInt(p + 24) : -1;
    for (int32_t u = 0; u < c.uvCount; ++u)
        if (!inside(loadInt(p + 24 + 4 * u), n.uvs)) return false;
    pos += 24 + 4 * static_cast<size_t>(c.uvCount);
    return true;
}

// Face f at the cursor through the checked reads: throws FormatError.
void readFaceChecked(ByteReader& r, size_t corners, size_t f) {
    const size_t at = r.offset();
    const int32_t n = r.readCount("face corner count", 4);
    if (n != 3 && n != 4)
        r.failAt(at, ErrorCode::BadMesh,
                 "face " + std::to_string(f) + " has " + std::to_string(n) + " corners; faces have 3 or 4");
    for (int32_t k = 0; k < n; ++k)
        readIndex(r, corners, "corner index", "corners", "face", f);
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
    const ListSizes sizes{positions.size(), normals.size(), tangents.size(),
                          binormals.size(), colours.size(), uvs.size()};
    const uint8_t* data = r.data().data();
    const size_t end = r.data().size();

    // A corner is at least 24 bytes: five indices and its uv index count.
    // Sound corners are read straight from the bytes; the first one that is
    // not is read again through the checked reads, which say what is wrong.
    // Checked corners are kept where they are: only their offsets are noted.
    const size_t cornerCount = static_cast<size_t>(r.readCount("mesh corner count", 24));
    const auto cornerAt = std::make_unique_for_overwrite<size_t[]>(cornerCount);
    size_t pos = r.offset();
    for (size_t k = 0; k < cornerCount; ++k) {
        cornerAt[k] = pos;
        Corner c;
        if (readCornerFast(data, pos, end, sizes, c)) continue;
        r.seek(pos);
        readCornerChecked(r, sizes, k);
        pos = r.offset();
    }
    r.seek(pos);

    // Faces: their corner indices one after another, and their sizes.
    const int32_t faceCount = r.readCount("mesh face count", 4);
    std::vector<uint8_t> faceSizes(static_cast<size_t>(faceCount));
    std::vector<int32_t> faceCorners;
    faceCorners.reserve(std::min<size_t>(4 * faceSizes.size(), r.remaining() / 4));
    size_t triangles = 0;
    pos = r.offset();
    for (size_t f = 0; f < faceSizes.size(); ++f) {
        const int32_t n = end - pos >= 4 ? loadInt(data + pos) : 0;
        bool sound = (n == 3 || n == 4) && end - pos - 4 >= 4 * static_cast<size_t>(n);
        for (int32_t k = 0; sound && k < n; ++k)
            sound = inside(loadInt(data + pos + 4 + 4 * k), cornerCount);
        if (!sound) {
            r.seek(pos);
            readFaceChecked(r, cornerCount, f);
            LANTERN_ASSERT(false, "a face the checked read accepts was refused");
        }
        for (int32_t k = 0; k < n; ++k)
            faceCorners.push_back(loadInt(data + pos + 4 + 4 * k));
        faceSizes[f] = static_cast<uint8_t>(n);
        triangles += n == 3;
        pos += 4 + 4 * static_cast<size_t>(n);
    }
    r.seek(pos);

    const int64_t vertices = static_cast<int64_t>(faceCorners.size());
    if (vertices == 0 || !withinVertexLimit(vertices, "ExternalMesh")) return;

    // Triangles first, then quads, each in face order. Every corner a face
    // uses must have as many uv indices as the first one used, and at most
    // 2; otherwise the mesh is left empty.
    mesh_.vertices.resizeForOverwrite(static_cast<int32_t>(vertices));
    mesh_.triangleCount = static_cast<int32_t>(triangles);
    mesh_.quadCount = static_cast<int32_t>(faceSizes.size() - triangles);
    VertexWriter out(mesh_.vertices.data(), vertices * static_cast<int64_t>(sizeof(MeshVertex)));
    int32_t uvReference = -1;
    for (const uint8_t kind : {uint8_t{3}, uint8_t{4}}) {
        size_t at = 0;
        for (const uint8_t n : faceSizes) {
            if (n == kind) {
                for (size_t k = at; k < at + n; ++k) {
                    const int32_t index = faceCorners[k];
                    const uint8_t* p = data + cornerAt[index];
                    const int32_t uvCount = loadInt(p + 20);
                    if (uvReference < 0) uvReference = uvCount;
                    if (uvCount != uvReference || uvCount > 2) {
                        std::fprintf(
                            stderr,
                            "lantern: warning: ExternalMesh: corner %d has %d uv indices where the first "
                            "corner used has %d (at most 2 allowed); the mesh is left empty\n",
                            index, uvCount, uvReference);
                        clearMesh();
                        return;
                    }
                    const int32_t tangent = loadInt(p + 8), binormal = loadInt(p + 12);
                    MeshVertex& v = out.next();
                    v.position = positions[loadInt(p)];
                    v.tangent = tangent >= 0 ? tangents[tangent] : Vector3{0, 0, 0};
                    v.binormal = binormal >= 0 ? binormals[binormal] : Vector3{0, 0, 0};
                    v.normal = normals[loadInt(p + 4)];
                    v.colour = colours[loadInt(p + 16)];
                    v.uv0 = v.uv1 = uvCount > 0 ? uvs[loadInt(p + 24)] : Vector2{0, 0};
                }
            }
            at += n;
        }
    }
    out.finish();
}

} // namespace lantern
