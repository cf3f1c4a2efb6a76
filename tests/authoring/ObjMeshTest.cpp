// Wavefront OBJ text to the embedded mesh record.

#include <gtest/gtest.h>

#include "authoring/AssetFiles.h"
#include "authoring/ObjMesh.h"

using namespace lantern;

namespace {

std::string errorOf(const std::string& obj) {
    try {
        meshFromObj(obj, "model.obj");
    } catch (const AssetError& e) {
        return e.what();
    }
    return "(read without error)";
}

} // namespace

TEST(ObjMesh, TriangleAndQuadShareCornersByIndexTriple) {
    MeshRecord m = meshFromObj(R"(# a triangle and a quad on one edge
mtllib scene.mtl
o thing
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 2 0 0
vt 0 0
vt 1 0
vt 1 1
vn 0 0 1
usemtl red
s off
f 1/1/1 2/2/1 3/3/1
f 2/2/1 5/1/1 3/3/1 -1/-3/-1
)",
                               "model.obj");
    EXPECT_EQ(m.positions.size(), 5u);
    EXPECT_EQ(m.uvs.size(), 3u);
    ASSERT_EQ(m.normals.size(), 1u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0], (std::vector<int32_t>{0, 1, 2}));
    // 2/2/1 and 3/3/1 are reused; 5/1/1 and -1/-3/-1 (= 5/1/1) are one new corner.
    EXPECT_EQ(m.faces[1], (std::vector<int32_t>{1, 3, 2, 3}));
    ASSERT_EQ(m.corners.size(), 4u);
    EXPECT_EQ(m.corners[3].position, 4);
    EXPECT_EQ(m.corners[3].uvs, std::vector<int32_t>{0});
    EXPECT_EQ(m.corners[3].normal, 0);
    EXPECT_EQ(m.corners[3].tangent, -1);
    EXPECT_EQ(m.corners[3].binormal, -1);
    ASSERT_EQ(m.colours.size(), 1u);
    EXPECT_EQ(m.colours[0], (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

TEST(ObjMesh, FacesWithoutNormalsGetTheirFlatNormal) {
    MeshRecord m =
        meshFromObj("v 0 0 0\nv 0 2 0\nv 0 0 2\nvn 1 0 0\nf 1 2 3\nf 1//1 2//1 3//1\nf 3 2 1\n", "m.obj");
    // The file's normal keeps index 0; one made normal per face that lacks one.
    ASSERT_EQ(m.normals.size(), 3u);
    EXPECT_EQ(m.normals[0], (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(m.normals[1], (std::array<float, 3>{1, 0, 0}));  // counter-clockwise seen from +x
    EXPECT_EQ(m.normals[2], (std::array<float, 3>{-1, 0, 0})); // the reversed face
    EXPECT_EQ(m.corners[m.faces[0][0]].normal, 1);
    EXPECT_EQ(m.corners[m.faces[1][0]].normal, 0);
    EXPECT_EQ(m.corners[m.faces[2][0]].normal, 2);
    EXPECT_TRUE(m.corners[0].uvs.empty());
}

TEST(ObjMesh, BadFilesNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "model.obj:3: a face needs 3 or 4 corners, found 2"},
        {"v 0 0 0\nf 1 1 1 1 1\n", "model.obj:2: a face needs 3 or 4 corners, found 5"},
        {"v 0 0 0\nf 1 2 1\n", "model.obj:2: position index 2 is outside the 1 defined so far"},
        {"v 0 0 0\nf 1/1 1 1\n", "model.obj:2: texture coordinate index 1 is outside the 0 defined so far"},
        {"v 0 0 0\nf 0 1 1\n", "model.obj:2: expected a position index, found '0'"},
        {"v 0 zero 0\n", "model.obj:1: expected a number, found 'zero'"},
        {"v 0 0\n", "model.obj:1: expected at least 3 numbers after 'v'"},
        {"v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\nf 1 1 1\n",
         "model.obj:4: every face corner needs a texture coordinate when any has one"},
    };
    for (const auto& [obj, message] : cases)
        EXPECT_EQ(errorOf(obj), message) << obj;
}
