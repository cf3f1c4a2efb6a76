// Wavefront OBJ text to the embedded mesh record.

#include <gtest/gtest.h>

#include <cmath>

#include "authoring/AssetFiles.h"
#include "authoring/ObjMesh.h"

using namespace lantern;

namespace {

// Returns the message of the AssetError that reading the text raises. Text that reads without one
// gives a fixed sentence instead, which matches no expected message, so the comparison fails and
// prints it. Other exception types pass through and fail the test.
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
    // Negative indices count back from the latest element: with 5 positions, 3 texture coordinates
    // and 1 normal, -1/-3/-1 means 5/1/1, stored from zero as position 4, uv 0, normal 0.
    EXPECT_EQ(m.corners[3].position, 4);
    EXPECT_EQ(m.corners[3].uvs, std::vector<int32_t>{0});
    EXPECT_EQ(m.corners[3].normal, 0);
    // The OBJ text supplies no tangents or binormals; -1 marks them as absent.
    EXPECT_EQ(m.corners[3].tangent, -1);
    EXPECT_EQ(m.corners[3].binormal, -1);
    // No vertex in this file has a colour, yet the record still holds one entry, opaque white.
    ASSERT_EQ(m.colours.size(), 1u);
    EXPECT_EQ(m.colours[0], (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

TEST(ObjMesh, FacesWithoutNormalsGetTheirFlatNormal) {
    MeshRecord m =
        meshFromObj("v 0 0 0\nv 0 2 0\nv 0 0 2\nvn 1 0 0\nf 1 2 3\nf 1//1 2//1 3//1\nf 3 2 1\n", "m.obj");
    // The file's normal keeps index 0; one made normal per face that lacks one.
    ASSERT_EQ(m.normals.size(), 3u);
    EXPECT_EQ(m.normals[0], (std::array<float, 3>{1, 0, 0}));
    // The edges (0,2,0) and (0,0,2) have the cross product (4,0,0), which is scaled to unit
    // length. Reversing the corners flips its sign.
    EXPECT_EQ(m.normals[1], (std::array<float, 3>{1, 0, 0}));  // counter-clockwise seen from +x
    EXPECT_EQ(m.normals[2], (std::array<float, 3>{-1, 0, 0})); // the reversed face
    EXPECT_EQ(m.corners[m.faces[0][0]].normal, 1);
    EXPECT_EQ(m.corners[m.faces[1][0]].normal, 0);
    EXPECT_EQ(m.corners[m.faces[2][0]].normal, 2);
    // With no vt line in the file, corners carry no uv at all; a default is added only when some
    // other corner has one.
    EXPECT_TRUE(m.corners[0].uvs.empty());
}

TEST(ObjMesh, BadFilesNameTheLine) {
    // The messages are compared whole. An index is checked against what is defined above its face,
    // and 0 is refused because OBJ counts from 1. Faults of the file as a whole carry no line
    // number. In the last case "p 1 2" counts as 2 points and "l 1 2 1" as 2 lines, one per
    // segment.
    const std::pair<const char*, const char*> cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "model.obj:3: a face needs at least 3 corners, found 2"},
        {"v 0 0 0\nv 1 0 0\nf\n", "model.obj:3: a face needs at least 3 corners, found 0"},
        {"v 0 0 0\nf 1 2 1\n", "model.obj:2: position index 2 is outside the 1 defined so far"},
        {"v 0 0 0\nf 1/1 1 1\n", "model.obj:2: texture coordinate index 1 is outside the 0 defined so far"},
        {"v 0 0 0\nf 0 1 1\n", "model.obj:2: expected a position index, found '0'"},
        {"v 0 zero 0\n", "model.obj:1: expected a number, found 'zero'"},
        {"v 0 0\n", "model.obj:1: expected at least 3 numbers after 'v'"},
        {"v 0 0 0\nf 1 1 1 1 1\n", "model.obj: no faces (f lines) to make a mesh of; its 1 face has no area"},
        {"", "model.obj: no faces (f lines) to make a mesh of"},
        {"v 0 0 0\nv 1 0 0\np 1 2\nl 1 2 1\n", "model.obj: no faces (f lines) to make a mesh of; its 2 "
                                               "points and 2 lines are not kept: meshes hold "
                                               "only triangles and quads"},

    };
    for (const auto& [obj, message] : cases)
        EXPECT_EQ(errorOf(obj), message) << obj;
}

namespace {

// Twice the signed area of a triangle's projection on the x-y plane.
double area2(const MeshRecord& m, const std::vector<int32_t>& face) {
    // A face holds indices into corners, and each corner holds an index into positions, so a
    // vertex is reached in two steps.
    const auto& a = m.positions[m.corners[face[0]].position];
    const auto& b = m.positions[m.corners[face[1]].position];
    const auto& c = m.positions[m.corners[face[2]].position];
    // Positive for a counter-clockwise triangle: (0,0), (2,0), (2,1) gives 2 * 1 - 0 * 2 = 2. The
    // z coordinate is ignored, so the test outlines all lie in the plane z = 0.
    return (double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0]);
}

// Reads the text without a warnings list, in which case warnings go to stderr, and captures them
// there. The capture has to be ended even when the caller does not want the text, so the string is
// fetched every time and copied out only on request.
MeshRecord quietly(const std::string& obj, std::string* warnings = nullptr) {
    testing::internal::CaptureStderr();
    MeshRecord m = meshFromObj(obj, "model.obj");
    std::string err = testing::internal::GetCapturedStderr();
    if (warnings) *warnings = err;
    return m;
}

} // namespace

// Polygons of more than four corners become triangles that cover exactly
// the polygon, wound as it is: concave outlines, collinear corners,
// repeated corners and outlines walked twice included.
TEST(ObjMesh, PolygonsOfMoreCornersAreTriangulated) {
    struct Case {
        const char* name;
        const char* obj;
        size_t triangles;
        double area2; // twice the polygon's area, signed: its winding
    };
    // An outline of n distinct corners gives n - 2 triangles: 4 for the L, whose area of 3 doubles
    // to 6. The ring's path has 10 corners with the bridge ends repeated, so 8 triangles, and its
    // area of 16 - 4 = 12 doubles to 24. A corner repeated in place is dropped first, leaving 4
    // corners and 2 triangles.
    const Case cases[] = {
        {"concave L", "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nf 1 2 3 4 5 6\n", 4, 6},
        {"clockwise L", "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nf 6 5 4 3 2 1\n", 4, -6},
        {"collinear corners", "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4 5\n", 3, 8},
        {"repeated corner", "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 2 3 4\n", 2, 8},
        {"walked twice: one quad", "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4 1 2 3 4\n", 0, 8},
        // A square ring: the outer outline, a bridge in, the hole backwards, the bridge out.
        {"hole through a bridge",
         "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 1 1 0\nv 1 3 0\nv 3 3 0\nv 3 1 0\n"
         "f 1 2 3 4 1 5 6 7 8 5\n",
         8, 24},
    };
    for (const Case& c : cases) {
        const MeshRecord m = quietly(c.obj);
        double sum = 0;
        size_t triangles = 0;
        for (const auto& face : m.faces) {
            // A quad adds the signed areas of its two halves to the sum but is not counted, which
            // is why the outline walked twice expects 0 triangles.
            if (face.size() == 4) {
                // One period of an outline walked twice stays a quad.
                sum += area2(m, {face[0], face[1], face[2]}) + area2(m, {face[0], face[2], face[3]});
                continue;
            }
            ASSERT_EQ(face.size(), 3u) << c.name;
            const double a = area2(m, face);
            // The product is positive only when both signs agree and neither value is zero, so
            // triangles without area fail as well.
            EXPECT_GT(a * c.area2, 0) << c.name << ": every triangle wound as the polygon";
            sum += a;
            ++triangles;
        }
        EXPECT_EQ(triangles, c.triangles) << c.name;
        // Since the triangles all have the same sign, none can cancel another, and an extra or
        // missing one shows up in the sum.
        EXPECT_NEAR(sum, c.area2, 1e-9) << c.name << ": the triangles cover the polygon once";
    }
}

TEST(ObjMesh, CornersWithoutTextureCoordinatesGetOneDefault) {
    std::string warnings;
    const MeshRecord m =
        quietly("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nf 1/1 2/1 3/1\nf 1 2 3\nf 3 2 1\n", &warnings);
    // The file's own coordinate keeps index 0 and the default (0, 0) is appended after it, shared
    // by all corners that lack one.
    ASSERT_EQ(m.uvs.size(), 2u);
    EXPECT_EQ(m.uvs[1], (std::array<float, 2>{0, 0}));
    for (const auto& c : m.corners)
        EXPECT_EQ(c.uvs.size(), 1u);
    EXPECT_EQ(m.corners[m.faces[1][0]].uvs[0], 1);
    EXPECT_EQ(m.corners[m.faces[0][0]].uvs[0], 0);
    // The warning counts corners face by face: two faces of three corners make 6, though they use
    // the same three positions.
    EXPECT_NE(warnings.find("model.obj: 6 face corners have no texture coordinate"), std::string::npos)
        << warnings;
}

TEST(ObjMesh, PointsAndLinesBesideFacesAreDroppedWithOneWarning) {
    std::string warnings;
    const MeshRecord m = quietly("v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2\nl 1 2 3\nf 1 2 3\np 3\n", &warnings);
    EXPECT_EQ(m.faces.size(), 1u);
    // Points add up over both p lines (2 + 1) and "l 1 2 3" makes two segments. Comparing the
    // whole output also shows that nothing else was printed.
    EXPECT_EQ(warnings,
              "lantern: warning: model.obj: 3 points and 2 lines dropped: meshes keep only triangles and "
              "quads\n");
}

TEST(ObjMesh, VertexColoursBecomeCornerColours) {
    const MeshRecord m = quietly("v 0 0 0 1 0 0\nv 1 0 0 0 0.5 1\nv 0 1 0\nv 1 1 0 1 0 0\nf 1 2 3 4\n");
    // Entry 0 is the default for vertices without a colour, such as the third. The first and
    // fourth vertices are both red and share entry 1. Components are scaled to 255 and rounded, so
    // 0.5 becomes 127.5 and then 128.
    ASSERT_EQ(m.colours.size(), 3u);
    EXPECT_EQ(m.colours[1], (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(m.colours[2], (std::array<uint8_t, 4>{0, 128, 255, 255}));
    const int32_t expected[] = {1, 2, 0, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m.corners[m.faces[0][k]].colour, expected[k]) << k;
}

// UTF-8 with a byte-order mark and UTF-16 in both byte orders read as the
// same text; zero bytes otherwise mean the file is not text we can read.
TEST(ObjMesh, TextEncodings) {
    const std::string plain = "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n";
    const MeshRecord reference = quietly(plain);
    auto utf16 = [&](bool big) {
        std::string out = big ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        for (char c : plain) {
            // The text is plain ASCII, so the high byte of each UTF-16 unit is zero: it comes
            // before the character in big-endian order and after it in little-endian order.
            out += big ? std::string(1, '\0') + c : std::string(1, c) + '\0';
        }
        return out;
    };
    for (const std::string& text : {"\xEF\xBB\xBF" + plain, utf16(true), utf16(false)}) {
        const MeshRecord m = quietly(text);
        EXPECT_EQ(m.positions, reference.positions);
        EXPECT_EQ(m.faces, reference.faces);
    }
    EXPECT_EQ(
        errorOf(std::string("v 0 0 0\n\0f 1 1 1\n", 16)),
        "model.obj:2: a zero byte: not OBJ text (OBJ files are UTF-8, or UTF-16 with a byte-order mark)");
    // The extra byte leaves an odd count, so the last UTF-16 unit is only half there.
    EXPECT_EQ(errorOf(utf16(true) + "x"), "model.obj: UTF-16 text that ends in the middle of a character");
    // After the little-endian mark, the bytes 00 D8 form the high surrogate D800, but the next
    // unit is the letter v and not the low surrogate that must follow.
    EXPECT_EQ(errorOf(std::string("\xFF\xFE\x00\xD8v\0", 6)),
              "model.obj: UTF-16 text with a broken surrogate pair");
}
