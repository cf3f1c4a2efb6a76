#include <gtest/gtest.h>

#include "Operators/Mesh/ExternalMesh.h"
#include "core/ByteReader.h"
#include "core/MeshRecord.h"

using namespace lantern;

namespace {

// Five positions, two normals, a tangent, two colours, three uvs; corners
// 0..3 use one uv index each.
MeshRecord record() {
    MeshRecord m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    m.normals = {{0, 0, 1}, {0, 1, 0}};
    m.tangents = {{1, 0, 0}};
    m.colours = {{255, 255, 255, 255}, {10, 20, 30, 40}};
    m.uvs = {{0, 0}, {0.5f, 0.25f}, {1, 1}};
    m.corners = {{0, 0, 0, -1, 0, {0}},
                 {1, 0, -1, -1, 1, {1}},
                 {2, 1, -1, -1, 0, {2}},
                 {3, 0, -1, -1, 0, {1}},
                 {4, 1, -1, -1, 1, {2}}};
    return m;
}

// Reads the record as the loader does; the cursor must end at the record's end.
void readInto(ExternalMesh& op, const MeshRecord& m) {
    std::vector<uint8_t> bytes;
    writeMeshRecord(bytes, m);
    ByteReader reader(bytes);
    op.readParameters(reader);
    EXPECT_TRUE(reader.atEnd());
    op.update();
    EXPECT_TRUE(op.getMesh().consistent());
}

} // namespace

TEST(ExternalMesh, TrianglesComeBeforeQuadsWithTheirCornerAttributes) {
    MeshRecord m = record();
    m.faces = {{0, 1, 2, 3}, {4, 1, 0}};
    ExternalMesh op;
    readInto(op, m);
    const Mesh& mesh = op.getMesh();
    ASSERT_EQ(mesh.triangleCount, 1);
    ASSERT_EQ(mesh.quadCount, 1);
    ASSERT_EQ(mesh.vertices.size(), 7);
    // The triangle (file face 1) first: corners 4, 1, 0.
    const MeshVertex& t0 = mesh.vertices[0];
    EXPECT_EQ(t0.position, (Vector3{5, 5, 5}));
    EXPECT_EQ(t0.normal, (Vector3{0, 1, 0}));
    EXPECT_EQ(t0.colour, (std::array<uint8_t, 4>{10, 20, 30, 40}));
    EXPECT_EQ(t0.uv0.x, 1.0f);
    EXPECT_EQ(t0.uv1.y, 1.0f) << "uv1 is a copy of uv0";
    EXPECT_EQ(mesh.vertices[2].tangent, (Vector3{1, 0, 0})) << "corner 0 has tangent 0";
    EXPECT_EQ(mesh.vertices[1].tangent, (Vector3{0, 0, 0})) << "negative: none";
    // Then the quad: corners 0..3.
    for (int k = 0; k < 4; ++k) {
        const MeshVertex& v = mesh.vertices[3 + k];
        EXPECT_EQ(v.position.x, m.positions[k][0]) << k;
        EXPECT_EQ(v.position.y, m.positions[k][1]) << k;
        EXPECT_EQ(v.uv0.x, m.uvs[m.corners[k].uvs[0]][0]) << k;
        EXPECT_EQ(v.uv1.y, m.uvs[m.corners[k].uvs[0]][1]) << k;
    }
    EXPECT_EQ(mesh.vertices[4].colour, (std::array<uint8_t, 4>{10, 20, 30, 40}));

    // The mesh stays as read: updates change nothing.
    op.invalidate();
    op.update();
    EXPECT_EQ(op.getMesh().vertices.size(), 7);
}

TEST(ExternalMesh, UvIndexCountsDecideBetweenOneCoordinateAndAnEmptyMesh) {
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> uvLists; // of corners 0..3
        bool empty;
    };
    const std::vector<Case> cases = {
        {"no uvs anywhere", {{}, {}, {}, {}}, false},
        {"two indices: the first counts", {{1, 2}, {1, 2}, {2, 0}, {0, 0}}, false},
        {"one corner without", {{0}, {0}, {}, {0}}, true},
        {"the first corner without", {{}, {0}, {0}, {0}}, true},
        {"three indices", {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, true},
    };
    for (const Case& c : cases) {
        MeshRecord m = record();
        for (int k = 0; k < 4; ++k)
            m.corners[k].uvs = c.uvLists[k];
        m.faces = {{0, 1, 2, 3}};
        ExternalMesh op;
        testing::internal::CaptureStderr();
        readInto(op, m);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(op.getMesh().vertices.empty(), c.empty) << c.name;
        EXPECT_EQ(err.empty(), !c.empty) << c.name << ": " << err;
        if (!c.empty && !c.uvLists[0].empty()) {
            EXPECT_EQ(op.getMesh().vertices[0].uv0.x, 0.5f) << c.name;
            EXPECT_EQ(op.getMesh().vertices[0].uv1.x, 0.5f) << c.name;
        }
    }
}

// Corners no face uses are still checked, and corners of unused kinds
// cannot make the mesh empty.
TEST(ExternalMesh, UnusedCornersAreCheckedButDoNotDecideTheUvRule) {
    MeshRecord m = record();
    m.corners[4].uvs = {}; // differs from the others, but no face uses it
    m.faces = {{0, 1, 2}};
    ExternalMesh op;
    readInto(op, m);
    EXPECT_EQ(op.getMesh().triangleCount, 1);

    m.corners[4].position = 9;
    std::vector<uint8_t> bytes;
    writeMeshRecord(bytes, m);
    ByteReader reader(bytes);
    ExternalMesh bad;
    EXPECT_THROW(bad.readParameters(reader), FormatError);
}

TEST(ExternalMesh, NoFacesGiveAnEmptyMesh) {
    ExternalMesh op;
    readInto(op, MeshRecord{});
    EXPECT_TRUE(op.getMesh().vertices.empty());
    readInto(op, record());
    EXPECT_TRUE(op.getMesh().vertices.empty());
}

// Damaged records end in a FormatError or a sound mesh, never a read
// outside the record or an index outside a list (run under a sanitizer
// build to see the latter fail loudly).
TEST(ExternalMesh, DamagedRecordsFailCleanly) {
    MeshRecord m = record();
    m.faces = {{0, 1, 2, 3}, {4, 1, 0}, {2, 3, 4}};
    std::vector<uint8_t> good;
    writeMeshRecord(good, m);
    uint32_t s = 12345;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    int refused = 0, read = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> bytes = good;
        if (round % 5 == 0) bytes.resize(next() % bytes.size());
        for (uint32_t k = 0, n = 1 + next() % 3; k < n && !bytes.empty(); ++k) {
            const size_t at = next() % bytes.size();
            // Small numbers are the damage that slips past count checks.
            bytes[at] = round % 2 ? static_cast<uint8_t>(next() >> 24) : static_cast<uint8_t>(next() % 8);
        }
        ExternalMesh op;
        ByteReader reader(bytes);
        try {
            op.readParameters(reader);
        } catch (const FormatError& e) {
            ++refused;
            EXPECT_LE(e.offset(), static_cast<int64_t>(bytes.size()));
            continue;
        }
        ++read;
        op.update();
        ASSERT_TRUE(op.getMesh().consistent()) << "round " << round;
        EXPECT_EQ(op.getMesh().pointCount + op.getMesh().lineCount, 0);
    }
    EXPECT_GT(refused, 500);
    EXPECT_GT(read, 500);
}
