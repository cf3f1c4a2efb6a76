/*
 * These tests build the mesh operators Cube, Plane, Torus and Line with small, hand-computable
 * parameters and compare the counts, positions, uvs and normals with worked values. Nearly every
 * mesh goes through built(), which updates the operator and checks that it comes out clean and
 * consistent before a test looks at vertices. Further tests cover degenerate and huge counts,
 * reuse of storage between rebuilds, the byte layout of MeshVertex and the face normal pass on its
 * own. The last one drives VertexWriter directly over a plain array. Vertices are addressed by
 * position in the array, so the tests also fix the order of faces, quads and corners.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "FixedMesh.h"
#include "Operators/Mesh/MeshPrimitives.h"
#include "Operators/Mesh/VertexWriter.h"

using namespace lantern;
using namespace lantern::test;

namespace {

// EXPECT_FLOAT_EQ allows four units in the last place, so an expected 0 admits practically nothing
// but zero. Values that carry trigonometric rounding need EXPECT_NEAR instead, as in the torus
// test.
void expectVec(Vector3 got, Vector3 want, const std::string& where) {
    EXPECT_FLOAT_EQ(got.x, want.x) << where;
    EXPECT_FLOAT_EQ(got.y, want.y) << where;
    EXPECT_FLOAT_EQ(got.z, want.z) << where;
}

void expectUv(Vector2 got, Vector2 want, const std::string& where) {
    EXPECT_FLOAT_EQ(got.x, want.x) << where;
    EXPECT_FLOAT_EQ(got.y, want.y) << where;
}

// Returns the operator's own mesh by reference: it lives no longer than the operator, and a later
// rebuild shows through a reference taken earlier. The checks are EXPECTs, so a failure here is
// recorded and the calling test goes on.
const Mesh& built(MeshOperator& op) {
    op.update();
    EXPECT_FALSE(op.isDirty());
    EXPECT_TRUE(op.getMesh().consistent());
    return op.getMesh();
}

// Recomputes face normals of a fixed mesh, to test computeFaceNormals alone.
class NormalsOf : public FixedMesh {
  public:
    using FixedMesh::FixedMesh;

  protected:
    void build() override { computeFaceNormals(); }
};

} // namespace

TEST(MeshVertex, DefaultsAndLayout) {
    const MeshVertex v;
    // The vertex is examined as raw bytes through the offset constants, so the test ties those
    // constants to the real member layout and not just to the default values.
    uint8_t bytes[sizeof(MeshVertex)];
    std::memcpy(bytes, &v, sizeof v);
    float normal[3];
    std::memcpy(normal, bytes + kNormalOffset, sizeof normal);
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(normal[1], 0.0f);
    EXPECT_EQ(normal[2], 1.0f);
    uint32_t colour;
    std::memcpy(&colour, bytes + kColourOffset, 4);
    // Read as a little-endian word, 0xFF000000 is the bytes 0, 0, 0, 255 in memory: the fourth
    // colour component is full and the others are zero.
    EXPECT_EQ(colour, 0xFF000000u);
    for (size_t k = 0; k < kNormalOffset; ++k)
        EXPECT_EQ(bytes[k], 0) << "position, tangent, binormal byte " << k;
    for (size_t k = kUv0Offset; k < sizeof v; ++k)
        EXPECT_EQ(bytes[k], 0) << "uv byte " << k;
}

// Normals start after the points and lines; triangles take the cross of
// two edges, quads of the two diagonals.
TEST(MeshOperator, FaceNormalsOfTrianglesAndQuadsAfterPointsAndLines) {
    MeshVertex point = vertexAt(5, 5, 5), lineEnd = vertexAt(1, 2, 3);
    // A normal of {7, 8, 9} is not of unit length, so no normal computation could produce it; if
    // it survives, points and lines were skipped.
    point.normal = lineEnd.normal = {7, 8, 9};
    // One each of point, line, triangle and quad takes 1 + 2 + 3 + 4 = 10 vertices, so the
    // triangle starts at index 3 and the quad at 6. The triangle's edges (0, 0, 1) and (1, 0, 0)
    // cross to (0, 1, 0). The quad's diagonals (3, 1, 0) and (-3, 2, 0) cross to (0, 0, 9), which
    // must be normalized to (0, 0, 1).
    NormalsOf mesh(1, 1, 1, 1,
                   {point, lineEnd, lineEnd,
                    // a triangle in the x-z plane, clockwise seen from +y
                    vertexAt(0, 0, 0), vertexAt(0, 0, 1), vertexAt(1, 0, 0),
                    // a non-square quad, counter-clockwise seen from +z
                    vertexAt(0, 0, 0), vertexAt(3, 0, 0), vertexAt(3, 1, 0), vertexAt(0, 2, 0)});
    const Mesh& m = built(mesh);
    for (int i = 0; i < 3; ++i)
        expectVec(m.vertices[i].normal, {7, 8, 9}, "point or line " + std::to_string(i));
    for (int i = 3; i < 6; ++i)
        expectVec(m.vertices[i].normal, {0, 1, 0}, "triangle " + std::to_string(i));
    for (int i = 6; i < 10; ++i)
        expectVec(m.vertices[i].normal, {0, 0, 1}, "quad " + std::to_string(i));
}

TEST(Cube, TwoPointsPerEdgeGiveSixOutwardQuads) {
    Cube cube;
    // Two points per axis make one cell per face. Faces share no vertices, since each needs its
    // own normal and uvs, hence 6 x 4 = 24.
    cube.gridPoints.setComponents({2, 2, 2});
    cube.size.setComponents({1, 1, 1});
    const Mesh& m = built(cube);
    ASSERT_EQ(m.quadCount, 6);
    ASSERT_EQ(m.vertices.size(), 24);
    EXPECT_EQ(m.pointCount + m.lineCount + m.triangleCount, 0);
    // Face order +z, -z, -x, +x, -y, +y; the u range of each in the cross.
    const Vector3 outward[6] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    // The four side faces take a quarter of the u range each, in the order +z, +x, -z, -x. The -y
    // and +y faces sit in the same quarter as +z.
    const float uFrom[6] = {0, 0.5f, 0.75f, 0.25f, 0, 0}, uTo[6] = {0.25f, 0.75f, 1, 0.5f, 0.25f, 0.25f};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const MeshVertex& v = m.vertices[4 * f + k];
            const std::string where = "face " + std::to_string(f) + " corner " + std::to_string(k);
            expectVec(v.normal, outward[f], where);
            for (float c : {v.position.x, v.position.y, v.position.z})
                EXPECT_EQ(std::fabs(c), 0.5f) << where;
            // The dot product tells the side: a face with the right normal but placed on the
            // opposite side of the cube would give -0.5.
            EXPECT_EQ(dot(v.position, outward[f]), 0.5f) << where;
            EXPECT_GE(v.uv0.x, uFrom[f]) << where;
            EXPECT_LE(v.uv0.x, uTo[f]) << where;
            EXPECT_EQ(v.colour, kDefaultVertexColour);
        }
    // The +z face in detail: rows are 0.33333 apart, not a third.
    const Vector3 corners[4] = {
        {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}};
    // The tolerance is tight enough to tell 0.33333 from 1/3, so replacing the constant by an
    // exact third fails here.
    const Vector2 uvs[4] = {{0, 0.33333f}, {0.25f, 0.33333f}, {0.25f, 0.66666f}, {0, 0.66666f}};
    for (int k = 0; k < 4; ++k) {
        expectVec(m.vertices[k].position, corners[k], "+z corner " + std::to_string(k));
        expectUv(m.vertices[k].uv0, uvs[k], "+z uv " + std::to_string(k));
    }
    // The +y face's top row reaches v = 1 - 0.33333.
    expectUv(m.vertices[20].uv0, {0, 1 - 0.33333f}, "+y uv 0");
}

TEST(Plane, ThreeByTwoPointsCornersAndUvs) {
    Plane plane;
    // 3 by 2 points give 2 by 1 cells. Over a width of 2 centred on the origin, x runs -1, 0, 1
    // and u runs 0, 0.5, 1.
    plane.gridPoints.setComponents({3, 2});
    plane.size.setComponents({2, 1});
    const Mesh& m = built(plane);
    ASSERT_EQ(m.quadCount, 2);
    const Vector3 corners[4] = {{-1, -0.5f, 0}, {0, -0.5f, 0}, {0, 0.5f, 0}, {-1, 0.5f, 0}};
    const Vector2 uvs[4] = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        expectVec(m.vertices[k].position, corners[k], "corner " + std::to_string(k));
        expectUv(m.vertices[k].uv0, uvs[k], "uv " + std::to_string(k));
        expectVec(m.vertices[k].normal, {0, 0, 1}, "normal " + std::to_string(k));
    }
    expectVec(m.vertices[6].position, {1, 0.5f, 0}, "second quad, third corner");
}

TEST(Torus, StartsOnTheInnerEquator) {
    Torus torus;
    torus.segments.setComponents({4, 4});
    // Ring radius 2 and tube radius 1 put the inner equator at distance 2 - 1 = 1 from the z axis;
    // four segments over 360 degrees step by 90.
    torus.radii.setComponents({2, 1});
    torus.sweepAngle.setComponents({360, 360});
    torus.startAngle.setComponents({0, 0});
    const Mesh& m = built(torus);
    ASSERT_EQ(m.quadCount, 16);
    // The first tube row (i = 0): corners 0 and 3 of its quads.
    for (int q = 0; q < 4; ++q)
        for (int k : {0, 3}) {
            const Vector3 p = m.vertices[4 * q + k].position;
            EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-5) << "quad " << q;
            EXPECT_NEAR(p.z, 0.0, 1e-5) << "quad " << q;
        }
    // The vertex's own z is passed as the wanted value, which leaves z out of this comparison; the
    // loop above has already checked it with a tolerance.
    expectVec(m.vertices[0].position, {0, 1, m.vertices[0].position.z}, "ring angle 0 lies on +y");
    // A quarter turn of the tube later: the top of the tube.
    EXPECT_NEAR(m.vertices[1].position.y, 2.0, 1e-5);
    EXPECT_NEAR(m.vertices[1].position.z, 1.0, 1e-5);
    // Corner 0 to 1 is a step along the tube and lowers v by 1/4; corner 0 to 3 is a step along
    // the ring and raises u by 1/4.
    const Vector2 uvs[4] = {{0, 0}, {0, -0.25f}, {0.25f, -0.25f}, {0.25f, 0}};
    for (int k = 0; k < 4; ++k)
        expectUv(m.vertices[k].uv0, uvs[k], "uv " + std::to_string(k));
    for (const MeshVertex& v : m.vertices)
        EXPECT_NEAR(v.normal.length(), 1.0, 1e-6);
}

TEST(Line, OneSegmentRunsBetweenTheUvEnds) {
    Line line;
    line.segments.setValue(1);
    line.length.setValue(2);
    line.uvStart.setComponents({0.25f, 0.5f});
    line.uvEnd.setComponents({0.75f, 1.0f});
    const Mesh& m = built(line);
    ASSERT_EQ(m.lineCount, 1);
    ASSERT_EQ(m.vertices.size(), 2);
    expectVec(m.vertices[0].position, {-1, 0, 0}, "start");
    expectVec(m.vertices[1].position, {1, 0, 0}, "end");
    expectUv(m.vertices[0].uv0, {0.25f, 0.5f}, "start uv");
    expectUv(m.vertices[1].uv0, {0.75f, 1.0f}, "end uv");
    expectUv(m.vertices[1].uv1, {0, 0}, "uv1");
    expectVec(m.vertices[1].normal, {0, 0, 1}, "normal");

    // Each segment has its own two vertices, so inner points appear twice. With length 2 and four
    // segments, vertices 3 and 4 both lie at -1 + 2 x 2/4 = 0.
    line.segments.setValue(4);
    const Mesh& four = built(line);
    ASSERT_EQ(four.lineCount, 4);
    expectVec(four.vertices[3].position, {0, 0, 0}, "segment 1 ends in the middle");
    expectVec(four.vertices[4].position, {0, 0, 0}, "segment 2 starts there");
}

// Counts of 0 and 1 (and negative ones) remove the faces that need that
// axis, without dividing by zero.
TEST(MeshPrimitives, SmallGridCounts) {
    struct CubeCase {
        std::array<int32_t, 3> points;
        int32_t quads;
    };
    // With a, b, c the cells per axis (points less one, but not below 0), the expected count is
    // 2(ab + bc + ca). For 3, 2, 2 that is 2(2 + 1 + 2) = 10. Without the lower bound, 0, 0, 0
    // would multiply -1 by -1 into a cell on every face, and INT_MIN less one overflows.
    for (const CubeCase& c : std::vector<CubeCase>{{{0, 0, 0}, 0},
                                                   {{1, 1, 1}, 0},
                                                   {{1, 2, 2}, 2}, // only the x faces
                                                   {{2, 1, 2}, 2}, // only the y faces
                                                   {{2, 2, 1}, 2}, // only the z faces
                                                   {{3, 2, 2}, 10},
                                                   {{INT_MIN, 2, 2}, 2},
                                                   {{-5, -5, -5}, 0}}) {
        Cube cube;
        cube.gridPoints.setComponents(c.points);
        const Mesh& m = built(cube);
        EXPECT_EQ(m.quadCount, c.quads) << c.points[0] << " " << c.points[1] << " " << c.points[2];
        for (const MeshVertex& v : m.vertices)
            EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y));
    }
    // A plane needs two points on both axes for a single cell, so one short axis empties it
    // however large the other is.
    for (std::array<int32_t, 2> points :
         {std::array<int32_t, 2>{0, 5}, {1, 5}, {5, 1}, {-3, 2}, {INT_MIN, INT_MIN}}) {
        Plane plane;
        plane.gridPoints.setComponents(points);
        EXPECT_EQ(built(plane).vertices.size(), 0) << points[0] << " " << points[1];
    }
    for (std::array<int32_t, 2> segments : {std::array<int32_t, 2>{0, 4}, {4, 0}, {-1, -1}}) {
        Torus torus;
        torus.segments.setComponents(segments);
        EXPECT_EQ(built(torus).vertices.size(), 0) << segments[0] << " " << segments[1];
    }
    Torus one;
    // Torus counts are segments, not points, so 1 by 1 already yields a quad where a plane with a
    // count of 1 has none.
    one.segments.setComponents({1, 1});
    EXPECT_EQ(built(one).quadCount, 1);
    for (int32_t n : {0, -5, INT_MIN}) {
        Line line;
        line.segments.setValue(n);
        EXPECT_EQ(built(line).lineCount, 0) << n;
    }
}

// A file must not make one operator allocate without bound: over the
// vertex limit the mesh stays empty and one warning is printed.
TEST(MeshPrimitives, HugeCountsStayEmptyWithOneWarning) {
    Plane plane;
    // 99999 x 99999 cells with four vertices each are about 4 x 10^10 vertices, beyond the range
    // of a 32-bit integer.
    plane.gridPoints.setComponents({100000, 100000});
    testing::internal::CaptureStderr();
    EXPECT_EQ(built(plane).vertices.size(), 0);
    // A changed size makes the plane dirty again, so the limit is met a second time within the
    // same capture and must not print again.
    plane.size.setComponents({2, 2});
    EXPECT_EQ(built(plane).vertices.size(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Plane"), std::string::npos) << err;
    EXPECT_EQ(err.find("warning"), err.rfind("warning")) << "one warning only: " << err;

    // Within the limit again, the mesh is built.
    plane.gridPoints.setComponents({3, 3});
    EXPECT_EQ(built(plane).quadCount, 4);

    // GoogleTest allows one stderr capture at a time; the first was ended by GetCapturedStderr
    // above.
    testing::internal::CaptureStderr();
    Cube cube;
    // 6 x (2^31 - 2)^2 quads are about 2.8 x 10^19, more than an unsigned 64-bit integer holds, so
    // a plain product could wrap to a small, acceptable-looking count.
    cube.gridPoints.setComponents({INT_MAX, INT_MAX, INT_MAX});
    EXPECT_EQ(built(cube).vertices.size(), 0);
    Torus torus;
    torus.segments.setComponents({INT_MAX, INT_MAX});
    EXPECT_EQ(built(torus).vertices.size(), 0);
    Line line;
    line.segments.setValue(INT_MAX);
    EXPECT_EQ(built(line).vertices.size(), 0);
    const std::string three = testing::internal::GetCapturedStderr();
    for (const char* name : {"Cube", "Torus", "Line"})
        EXPECT_NE(three.find(name), std::string::npos) << three;
}

TEST(MeshPrimitives, RebuildOnlyWhileDirty) {
    Plane plane;
    const Mesh& m = built(plane);
    const MeshVertex* storage = m.vertices.data();
    ASSERT_EQ(m.quadCount, 1);
    plane.update(); // clean: nothing happens
    EXPECT_EQ(m.vertices.data(), storage);
    plane.size.setComponents({4, 4});
    EXPECT_TRUE(plane.isDirty());
    EXPECT_FLOAT_EQ(built(plane).vertices[0].position.x, -2);
    EXPECT_EQ(m.vertices.data(), storage) << "same size: the storage is reused";
}

// Large meshes are written with streaming stores in aligned groups of four:
// every run, whatever its start and length, ends up exactly as plain
// writes would leave it, and nothing outside it is touched.
TEST(VertexWriter, StreamedRunsMatchPlainWrites) {
    // The longest run ends at 4 + 40 = 44, which leaves 20 vertices behind it to reveal writes
    // past the end.
    VertexArray array;
    array.resize(64);
    // Position, colour and uv1 depend on the index, so a vertex written to the wrong slot differs
    // from the one expected there.
    auto numbered = [](int32_t i) {
        MeshVertex v = vertexAt(float(i), float(-i), 0.5f * i);
        v.colour = {uint8_t(i), 2, 3, 4};
        v.uv1 = {float(i), 1};
        return v;
    };
    // The starts shift the run against the groups of four, and the counts cover an empty run, runs
    // shorter than a group, exact groups and groups with a remainder.
    for (int32_t start = 0; start < 5; ++start)
        for (int32_t count : {0, 1, 3, 4, 5, 8, 13, 40}) {
            for (MeshVertex& v : array)
                v = vertexAt(-1, -1, -1);
            {
                VertexWriter out(array.data() + start, kStreamedMeshBytes);
                for (int32_t i = 0; i < count;) {
                    // Mixes both ways of writing so that groups of four also arrive while single
                    // vertices are pending. For a count of 13, putFour gets vertices 0 to 3 and 6
                    // to 9, while 4, 5, 10, 11 and 12 go through next().
                    if (i % 3 == 0 && i + 4 <= count) {
                        alignas(16) const MeshVertex four[4] = {numbered(i), numbered(i + 1), numbered(i + 2),
                                                                numbered(i + 3)};
                        out.putFour(four);
                        i += 4;
                    } else {
                        out.next() = numbered(i);
                        ++i;
                    }
                }
            } // the destructor writes what is left
            // Walks the whole array, not just the run, so the filler before and after it is
            // checked as well.
            for (int32_t i = 0; i < array.size(); ++i) {
                const bool inside = i >= start && i < start + count;
                const MeshVertex want = inside ? numbered(i - start) : vertexAt(-1, -1, -1);
                ASSERT_EQ(std::memcmp(&array[i], &want, sizeof want), 0)
                    << "start " << start << " count " << count << " vertex " << i;
            }
        }
}
