/*
 * Checks the text and the OBJ file that evalMesh makes from a mesh, first on meshes built by hand
 * and then through the eval command on a scene file. The helper printed() runs evalMesh into a
 * temporary stream, checks its result code and hands back the text. The sample mesh holds one
 * primitive of each kind, and its vertices lie in the order points, lines, triangles, quads. The
 * expected OBJ indices and the walk over the faces read back both rest on that order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FixedMesh.h"
#include "Operators/Mesh/MeshEval.h"
#include "TestKit.h"
#include "app/EvalCommand.h"
#include "authoring/ObjMesh.h"
#include "core/ValueOperators.h"

using namespace lantern;
using namespace lantern::test;

namespace {

namespace fs = std::filesystem;

// What evalMesh prints for op, through a temporary file.
std::string printed(Operator& op, EvalResult expected = EvalResult::Done, const std::string& outPath = "") {
    std::FILE* sink = std::tmpfile();
    EvalRequest request;
    request.out = sink;
    request.outPath = outPath;
    // An expectation, not an assertion, so that a wrong result still reaches the fclose below and
    // the text is returned for the caller's own checks.
    EXPECT_EQ(evalMesh(op, request), expected);
    // C requires a repositioning between writing a stream and reading it, and the reading has to
    // start at the first byte.
    std::rewind(sink);
    std::string text;
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(sink)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(sink);
    return text;
}

// A point, a line, a triangle and a quad, each vertex with its own values.
FixedMesh sampleMesh() {
    std::vector<MeshVertex> v;
    // Ten vertices: 0 is the point, 1 and 2 the line, 3 to 5 the triangle, 6 to 9 the quad.
    for (int i = 0; i < 10; ++i) {
        // 0.1 here and 1/3 below have no exact binary form, so they come back unchanged only if
        // the export writes enough digits.
        MeshVertex m = vertexAt(0.5f * i, -1.0f * i, 0.1f);
        m.normal = {0, i % 2 ? 1.0f : 0.0f, i % 2 ? 0.0f : 1.0f};
        m.uv0 = {0.25f * i, 1.0f / 3};
        v.push_back(m);
    }
    return FixedMesh(1, 1, 1, 1, v);
}

} // namespace

TEST(MeshEval, PrintsCountsThenTwentyFieldsPerVertex) {
    MeshVertex v = vertexAt(1.5f, -2, 0.1f);
    v.tangent = {1, 0, 0};
    v.binormal = {0, -1, 0};
    v.normal = {0, 0, -1};
    v.colour = {255, 0, 128, 7};
    v.uv0 = {0.25f, 1e-20f};
    v.uv1 = {-3, 16777216};
    FixedMesh mesh(1, 0, 0, 0, {v});
    // The fields run position, tangent, binormal, normal, colour, uv0, uv1: 4 x 3 + 4 + 2 x 2 =
    // 20. Floats carry nine significant digits, enough to restore any float exactly, hence
    // 0.100000001 for 0.1f.
    EXPECT_EQ(printed(mesh),
              "points 1 lines 0 triangles 0 quads 0\n"
              "1.5 -2 0.100000001 1 0 0 0 -1 0 0 0 -1 255 0 128 7 0.25 9.99999968e-21 -3 16777216\n");
    FixedMesh empty;
    EXPECT_TRUE(printed(empty).starts_with("points 0 lines 0 triangles 0 quads 0\n"));

    FixedMesh four = sampleMesh();
    const std::string text = printed(four);
    EXPECT_TRUE(text.starts_with("points 1 lines 1 triangles 1 quads 1\n")) << text;
    // One line of counts and ten of vertices.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);

    FloatOperator notAMesh;
    // An operator that yields no mesh is answered with NotMine, which is distinct from Failed.
    EXPECT_EQ(evalMesh(notAMesh, EvalRequest{}), EvalResult::NotMine);
}

// The OBJ file reads back through the importer as the same triangle and
// quad; the point and the line are dropped by the importer, with a word.
TEST(MeshEval, ObjExportReadsBackThroughTheImporter) {
    FixedMesh mesh = sampleMesh();
    const test::ScratchFolder folder("mesh-eval-obj");
    const fs::path path = folder / "export.obj";
    const std::string said = printed(mesh, EvalResult::Done, path.string());
    EXPECT_NE(said.find(path.string()), std::string::npos) << said;
    const std::string obj = test::readText(path);
    // OBJ indices count from 1 and run on through all primitives: 1 for the point, 2 and 3 for the
    // line, 4 to 6 for the triangle, 7 to 10 for the quad. The newlines on both sides make the
    // search match whole lines.
    EXPECT_NE(obj.find("\np 1\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("\nl 2 3\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("\nf 4/4/4 5/5/5 6/6/6\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("\nf 7/7/7 8/8/8 9/9/9 10/10/10\n"), std::string::npos) << obj;

    testing::internal::CaptureStderr();
    const MeshRecord back = meshFromObj(obj, "export.obj");
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("export.obj"), std::string::npos) << warning;
    EXPECT_NE(warning.find("1 point and 1 line dropped"), std::string::npos) << warning;
    ASSERT_EQ(back.faces.size(), 2u);
    ASSERT_EQ(back.faces[0].size(), 3u);
    ASSERT_EQ(back.faces[1].size(), 4u);
    const Mesh& m = mesh.getMesh();
    // Starts past the point and the two line vertices, which the importer dropped; from there
    // corners and mesh vertices advance together.
    int vertex = 3;
    for (const auto& face : back.faces)
        for (int32_t c : face) {
            const MeshCorner& corner = back.corners[c];
            const MeshVertex& v = m.vertices[vertex++];
            // Compared for exact equality: the trip through text must not change a single bit of
            // the value.
            EXPECT_EQ(back.positions[corner.position],
                      (std::array<float, 3>{v.position.x, v.position.y, v.position.z}));
            EXPECT_EQ(back.normals[corner.normal],
                      (std::array<float, 3>{v.normal.x, v.normal.y, v.normal.z}));
            ASSERT_EQ(corner.uvs.size(), 1u);
            EXPECT_EQ(back.uvs[corner.uvs[0]], (std::array<float, 2>{v.uv0.x, v.uv0.y}));
        }

    // Only .obj files, and only where they can be written.
    printed(mesh, EvalResult::Failed, (folder / "mesh.png").string());
    printed(mesh, EvalResult::Failed, "/nonexistent-folder/mesh.obj");
}

TEST(MeshEval, EvalCommandPrintsAMeshOfASceneText) {
    const test::ScratchFolder folder("mesh-eval-text");
    const fs::path scene = folder / "mesh.yaml";
    std::ofstream(scene) << "operators:\n  - {type: Line, segments: 2, length: 4, uvEnd: [1, 0]}\n";
    testing::internal::CaptureStdout();
    const int status = runEvalCommand({scene.string(), "--item", "1"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // Two segments over a length of 4 run from x = -2 to 0 and from 0 to 2. Each segment has its
    // own two vertices, so the middle one appears twice, with uv0.x at 0.5 both times.
    EXPECT_EQ(out, "points 0 lines 2 triangles 0 quads 0\n"
                   "-2 0 0 0 0 0 0 0 0 0 0 1 0 0 0 255 0 0 0 0\n"
                   "0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 255 0.5 0 0 0\n"
                   "0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 255 0.5 0 0 0\n"
                   "2 0 0 0 0 0 0 0 0 0 0 1 0 0 0 255 1 0 0 0\n");
}
