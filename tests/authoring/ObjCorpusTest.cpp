// Every file of a corpus of real exporters' OBJ output and broken files
// either imports as the mesh a user expects or is refused with a message
// naming the file (and the line, where there is one): never an empty mesh
// without a word.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Operators/Mesh/ExternalMesh.h"
#include "authoring/AssetFiles.h"
#include "authoring/ObjMesh.h"
#include "core/ByteReader.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(__FILE__).parent_path() / "data" / "obj-corpus";

struct Expected {
    const char* file;
    // Imported: the mesh's triangle and quad counts and a warning that must
    // appear ("" for none). Refused: the error message (quads -1).
    int triangles, quads;
    const char* message;
};

const Expected kCorpusCases[] = {
    {"invalid/empty.obj", 0, -1, "empty.obj: no faces (f lines) to make a mesh of"},
    {"invalid/malformed.obj", 0, -1, "malformed.obj:23: position index 12 is outside the 8 defined so far"},
    {"invalid/malformed2.obj", 0, -1, "malformed2.obj:23: a face needs at least 3 corners, found 0"},
    {"valid/WusonOBJ.obj", 3732, 0, ""},
    {"valid/box.obj", 0, 6, ""},
    {"valid/box_UTF16BE.obj", 0, 6, ""},
    // A face that walks its four corners over and over: one quad.
    {"valid/box_longline.obj", 0, 6, ""},
    {"valid/box_mat_with_spaces.obj", 0, 6, ""},
    {"valid/box_without_lineending.obj", 0, 6, ""},
    // A ring of 32 + 32 corners joined by a bridge: 64 triangles.
    {"valid/concave_polygon.obj", 64, 0, ""},
    {"valid/cube_mtllib_after_g.obj", 12, 0, ""},
    {"valid/cube_usemtl.obj", 12, 0, ""},
    {"valid/cube_with_vertexcolors.obj", 12, 0, ""},
    {"valid/cube_with_vertexcolors_uni.obj", 12, 0, ""},
    {"valid/empty_mat.obj", 256, 0, ""},
    {"valid/multiple_spaces.obj", 1, 0, ""},
    {"valid/number_formats.obj", 0, -1, "number_formats.obj:11: expected a number, found '3.1+e2'"},
    {"valid/point_cloud.obj", 0, -1, "point_cloud.obj: no faces (f lines) to make a mesh of"},
    {"valid/regr01.obj", 2710, 0, "face corners have no texture coordinate where others have one"},
    {"valid/regr_3429812.obj", 2, 1, ""},
    {"valid/space_in_material_name.obj", 64, 0, ""},
    {"valid/spider.obj", 1368, 0, ""},
    {"valid/testline.obj", 0, -1,
     "testline.obj: no faces (f lines) to make a mesh of; its 0 points and 18 lines are not kept"},
    {"valid/testmixed.obj", 0, 6, "testmixed.obj: 24 points and 18 lines dropped"},
    {"valid/testpoints.obj", 0, -1, "testpoints.obj: no faces (f lines) to make a mesh of; its 24 points"},
};

// The mesh ExternalMesh builds from a record.
Mesh built(const MeshRecord& record) {
    std::vector<uint8_t> bytes;
    writeMeshRecord(bytes, record);
    ByteReader reader(bytes);
    ExternalMesh op;
    op.readParameters(reader);
    op.update();
    Mesh out;
    out.copyFrom(op.getMesh());
    return out;
}

} // namespace

TEST(ObjCorpus, EveryFileImportsOrIsRefusedByName) {
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus))
        files += entry.path().extension() == ".obj";
    EXPECT_EQ(files, std::size(kCorpusCases)) << "every corpus file has a row";

    for (const Expected& c : kCorpusCases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = readAssetBytes(kCorpus / c.file);
        const std::string name = fs::path(c.file).filename().string();
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::vector<std::string> warnings;
        if (c.quads < 0) {
            try {
                meshFromObj(text, name, &warnings);
                ADD_FAILURE() << "imported, expected: " << c.message;
            } catch (const AssetError& e) {
                EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            }
            continue;
        }
        MeshRecord record;
        ASSERT_NO_THROW(record = meshFromObj(text, name, &warnings));
        std::string said;
        for (const auto& w : warnings)
            said += w + "\n";
        if (*c.message)
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
        const Mesh mesh = built(record);
        EXPECT_EQ(mesh.triangleCount, c.triangles);
        EXPECT_EQ(mesh.quadCount, c.quads);
        EXPECT_FALSE(mesh.vertices.empty() && c.triangles + c.quads > 0);
        for (const MeshVertex& v : mesh.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                        std::isfinite(v.position.z));
            ASSERT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) && std::isfinite(v.normal.z));
        }
    }
}

// The UTF-16 box is the plain box, read through its encoding.
TEST(ObjCorpus, Utf16FileReadsAsItsText) {
    auto read = [](const char* file) {
        const auto bytes = readAssetBytes(kCorpus / file);
        return meshFromObj(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
    };
    const MeshRecord utf16 = read("valid/box_UTF16BE.obj"), plain = read("valid/box.obj");
    EXPECT_EQ(utf16.positions, plain.positions);
    EXPECT_EQ(utf16.faces, plain.faces);
}

// The concave ring: the triangles cover its area once, all facing +x.
TEST(ObjCorpus, ConcaveRingTrianglesCoverItOnce) {
    const auto bytes = readAssetBytes(kCorpus / "valid/concave_polygon.obj");
    const MeshRecord m = meshFromObj(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "concave.obj");
    // The outline in the y-z plane (x is constant): its shoelace area.
    std::vector<std::array<float, 3>> outline;
    {
        std::ifstream in(kCorpus / "valid/concave_polygon.obj");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("f ", 0) == 0) {
                size_t at = 2;
                while (at < line.size()) {
                    const size_t end = line.find(' ', at);
                    outline.push_back(m.positions[std::stoi(line.substr(at)) - 1]);
                    at = end == std::string::npos ? line.size() : end + 1;
                }
            }
    }
    double area = 0;
    for (size_t k = 0; k < outline.size(); ++k) {
        const auto& p = outline[k];
        const auto& q = outline[(k + 1) % outline.size()];
        area += double(p[1]) * q[2] - double(q[1]) * p[2];
    }
    double sum = 0;
    for (const auto& face : m.faces) {
        ASSERT_EQ(face.size(), 3u);
        const auto& a = m.positions[m.corners[face[0]].position];
        const auto& b = m.positions[m.corners[face[1]].position];
        const auto& c = m.positions[m.corners[face[2]].position];
        const double t =
            (double(b[1]) - a[1]) * (double(c[2]) - a[2]) - (double(b[2]) - a[2]) * (double(c[1]) - a[1]);
        EXPECT_GT(t * area, 0) << "wound as the outline";
        sum += t;
    }
    EXPECT_NEAR(sum, area, 1e-5 * std::fabs(area));
    EXPECT_GT(std::fabs(area), 0.1);
}
