/*
 * Reads a mesh record into vectors and writes one back in the same layout. Each list follows its
 * own count, in a fixed order from positions to faces. Nothing in the record marks which list
 * comes next, so reader and writer must agree on the order and the field sizes, and a change to
 * one needs the same change in the other.
 */
#include "core/MeshRecord.h"

#include <cstring>

namespace lantern {

namespace {

template <size_t N> void readFloats(ByteReader& r, std::vector<std::array<float, N>>& out, const char* what) {
    // 4 * N is the size of one element in bytes, 12 for three floats.
    int32_t n = r.readCount(what, 4 * N);
    out.resize(static_cast<size_t>(n));
    for (auto& v : out)
        for (auto& c : v)
            c = r.readFloat(what);
}

void putInt(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    // Lowest byte first, whatever the machine's own order: 258 goes out as 02 01 00 00. Shifting
    // the unsigned copy keeps negative values plain, so -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float f) {
    int32_t v;
    // Takes the bit pattern instead of converting the value: 1.0f is 0x3F800000 and goes out as 00
    // 00 80 3F.
    std::memcpy(&v, &f, 4);
    putInt(out, v);
}

template <size_t N> void writeFloats(std::vector<uint8_t>& out, const std::vector<std::array<float, N>>& in) {
    putInt(out, static_cast<int32_t>(in.size()));
    for (const auto& v : in)
        for (float c : v)
            putFloat(out, c);
}

} // namespace

MeshRecord readMeshRecord(ByteReader& r) {
    MeshRecord m;
    readFloats(r, m.positions, "mesh position count");
    readFloats(r, m.normals, "mesh normal count");
    readFloats(r, m.tangents, "mesh tangent count");
    readFloats(r, m.binormals, "mesh binormal count");
    int32_t colours = r.readCount("mesh colour count", 4);
    m.colours.resize(static_cast<size_t>(colours));
    for (auto& c : m.colours) {
        auto bytes = r.readBytes(4, "mesh colour");
        std::memcpy(c.data(), bytes.data(), 4);
    }
    readFloats(r, m.uvs, "mesh uv count");
    // 24 is the least a corner can take: five indices and the uv count, 4 bytes each. Its uv
    // indices come on top, so a corner with two of them fills 32 bytes.
    int32_t corners = r.readCount("mesh corner count", 24);
    m.corners.resize(static_cast<size_t>(corners));
    for (auto& c : m.corners) {
        c.position = r.readInt32("corner position index");
        c.normal = r.readInt32("corner normal index");
        c.tangent = r.readInt32("corner tangent index");
        c.binormal = r.readInt32("corner binormal index");
        c.colour = r.readInt32("corner colour index");
        int32_t n = r.readCount("corner uv index count", 4);
        c.uvs.resize(static_cast<size_t>(n));
        for (auto& uv : c.uvs)
            uv = r.readInt32("corner uv index");
    }
    // A face without indices is just its own 4-byte count, which is the least one can take.
    int32_t faces = r.readCount("mesh face count", 4);
    m.faces.resize(static_cast<size_t>(faces));
    for (auto& f : m.faces) {
        int32_t n = r.readCount("face index count", 4);
        f.resize(static_cast<size_t>(n));
        for (auto& i : f)
            i = r.readInt32("face corner index");
    }
    return m;
}

void writeMeshRecord(std::vector<uint8_t>& out, const MeshRecord& m) {
    writeFloats(out, m.positions);
    writeFloats(out, m.normals);
    writeFloats(out, m.tangents);
    writeFloats(out, m.binormals);
    putInt(out, static_cast<int32_t>(m.colours.size()));
    // Colours are single bytes already, so they are copied as they stand, with no byte order to
    // settle.
    for (const auto& c : m.colours)
        out.insert(out.end(), c.begin(), c.end());
    writeFloats(out, m.uvs);
    putInt(out, static_cast<int32_t>(m.corners.size()));
    for (const auto& c : m.corners) {
        for (int32_t v : {c.position, c.normal, c.tangent, c.binormal, c.colour})
            putInt(out, v);
        putInt(out, static_cast<int32_t>(c.uvs.size()));
        for (int32_t uv : c.uvs)
            putInt(out, uv);
    }
    putInt(out, static_cast<int32_t>(m.faces.size()));
    for (const auto& f : m.faces) {
        // Faces can differ in length, so each carries its count: a triangle takes 16 bytes, 4 for
        // the count and 12 for its indices.
        putInt(out, static_cast<int32_t>(f.size()));
        for (int32_t i : f)
            putInt(out, i);
    }
}

} // namespace lantern
