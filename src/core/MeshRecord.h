#pragma once
// The embedded mesh record of ExternalMesh: attribute tables, face corners
// that index into them, and faces that index corners. Shared by the mesh
// operator that builds vertices from it and by the tools that read and
// write scene files.

#include <array>
#include <cstdint>
#include <vector>

#include "core/ByteReader.h"

namespace lantern {

struct MeshCorner {
    int32_t position = 0, normal = 0, tangent = -1, binormal = -1, colour = 0;
    std::vector<int32_t> uvs;
};

struct MeshRecord {
    std::vector<std::array<float, 3>> positions, normals, tangents, binormals;
    std::vector<std::array<uint8_t, 4>> colours; // R, G, B, A
    std::vector<std::array<float, 2>> uvs;
    std::vector<MeshCorner> corners;
    std::vector<std::vector<int32_t>> faces; // corner indices
};

// Reads the record at the cursor. Counts are checked against the data
// left, so a damaged record fails fast instead of allocating wildly.
// Index ranges are not checked here: the mesh builder decides what a bad
// index means.
MeshRecord readMeshRecord(ByteReader& reader);
void writeMeshRecord(std::vector<uint8_t>& out, const MeshRecord& mesh);

} // namespace lantern
