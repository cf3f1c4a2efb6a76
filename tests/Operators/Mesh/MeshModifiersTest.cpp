/*
 * Feeds small hand-made meshes through the mesh modifiers and compares the rebuilt vertices with
 * values worked out by hand. Tests wire FixedMesh sources into an operator, set its parameters and
 * call built, which updates it and hands back its mesh. Later stages change something and build
 * again: after editing a source or rewiring inputs they call invalidate, while setting a parameter
 * is enough by itself. The test of random copies shares one generator with the operator, so the
 * order of seeding, building and drawing matters there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FixedMesh.h"
#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Spline/SplineOperator.h"
#include "core/ValueOperators.h"
#include "math/Random.h"

using namespace lantern;
using namespace lantern::test;

namespace {

void expectNear(Vector3 got, Vector3 want, const std::string& where, double tolerance = 1e-5) {
    EXPECT_NEAR(got.x, want.x, tolerance) << where;
    EXPECT_NEAR(got.y, want.y, tolerance) << where;
    EXPECT_NEAR(got.z, want.z, tolerance) << where;
}

// The reference is to the operator's own mesh, so the next build of the same operator changes what
// it shows; copy out values that have to survive a rebuild.
const Mesh& built(MeshOperator& op) {
    op.update();
    EXPECT_TRUE(op.getMesh().consistent());
    return op.getMesh();
}

MeshVertex tagged(float x, float y, float z, float u) {
    MeshVertex v = vertexAt(x, y, z);
    v.uv0 = {u, 0};
    return v;
}

// A unit quad in the x-y plane at height z, facing +z.
std::vector<MeshVertex> quadAt(float z, float u = 0) {
    // Counter-clockwise seen from +z. The centroid is (0, 0, z), which gives the explode test its
    // direction of travel.
    return {tagged(-1, -1, z, u), tagged(1, -1, z, u), tagged(1, 1, z, u), tagged(-1, 1, z, u)};
}

// Lets a test give a path as a formula; t reaches the function unclamped, so values outside 0 to 1
// have points too.
class TestSpline : public SplineOperator {
  public:
    explicit TestSpline(std::function<Vector3(float)> f) : f_(std::move(f)) {}
    Vector3 getPoint(float t) override { return f_(t); }

  private:
    std::function<Vector3(float)> f_;
};

} // namespace

TEST(MeshAdd, EachSectionListsTheLastInputFirst) {
    std::vector<MeshVertex> a = {tagged(0, 0, 0, 1)}, b = {tagged(0, 0, 0, 2)};
    auto qa = quadAt(0, 1), qb = quadAt(0, 2);
    a.insert(a.end(), qa.begin(), qa.end());
    // Vertices are listed by section, points before triangles before quads, which is why the
    // triangle is appended ahead of b's quad.
    std::vector<MeshVertex> triangle = {tagged(0, 0, 0, 2), tagged(1, 0, 0, 2), tagged(0, 1, 0, 2)};
    b.insert(b.end(), triangle.begin(), triangle.end());
    b.insert(b.end(), qb.begin(), qb.end());
    FixedMesh first(1, 0, 0, 1, a), second(1, 0, 1, 1, b);
    FloatOperator notAMesh;
    MeshAdd add;
    add.addInput(&first);
    add.addInput(&notAMesh);
    add.addInput(&second);
    const Mesh& m = built(add);
    EXPECT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.triangleCount, 1);
    EXPECT_EQ(m.quadCount, 2);
    // u tells which input a vertex came from.
    const float expected[] = {2, 1, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1};
    ASSERT_EQ(m.vertices.size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(m.vertices[i].uv0.x, expected[i]) << "vertex " << i;

    MeshAdd none;
    EXPECT_EQ(built(none).vertices.size(), 0);
}

TEST(MeshTransform, MovesAboutThePivotAndKeepsTheOtherAttributes) {
    MeshVertex v = vertexAt(2, 0, 0);
    v.normal = {1, 0, 0};
    v.colour = {1, 2, 3, 4};
    // Scaling or turning would change this value, so finding it intact shows that tangents are
    // passed through.
    v.tangent = {9, 9, 9};
    FixedMesh source(1, 0, 0, 0, {v});
    MeshTransform transform;
    transform.addInput(&source);
    transform.translation.setComponents({1, 2, 3});
    transform.rotation.setComponents({0, 0, static_cast<float>(M_PI / 2)});
    transform.scale.setComponents({2, 2, 2});
    transform.pivot.setComponents({1, 0, 0});
    const Mesh& m = built(transform);
    // From (2, 0, 0) the point goes through (1, 0, 0), (2, 0, 0), (0, 2, 0) and (1, 2, 0) before
    // the translation is added.
    ASSERT_EQ(m.pointCount, 1);
    // (2, 0, 0) - pivot, scaled, turned a quarter about z, + pivot, + translation.
    expectNear(m.vertices[0].position, {2, 4, 3}, "position");
    expectNear(m.vertices[0].normal, {0, 2, 0}, "normal: scaled and turned, not moved, not renormalised");
    EXPECT_EQ(m.vertices[0].colour, v.colour);
    EXPECT_EQ(m.vertices[0].tangent, v.tangent);

    // Same vertex count, changed colour and uv: they reach the output.
    source.mesh().vertices[0].uv0 = {0.5f, 0.25f};
    source.mesh().vertices[0].colour = {7, 7, 7, 7};
    source.invalidate();
    EXPECT_TRUE(transform.isDirty());
    const Mesh& again = built(transform);
    EXPECT_EQ(again.vertices[0].uv0.x, 0.5f);
    EXPECT_EQ(again.vertices[0].uv0.y, 0.25f);
    EXPECT_EQ(again.vertices[0].colour, (std::array<uint8_t, 4>{7, 7, 7, 7}));
    expectNear(again.vertices[0].position, {2, 4, 3}, "position again");

    // Without exactly one input the mesh is empty.
    FixedMesh other(1, 0, 0, 0, {v});
    transform.addInput(&other);
    transform.invalidate(); // wiring alone does not invalidate
    EXPECT_EQ(built(transform).vertices.size(), 0);
}

TEST(MeshExplode, AmountZeroAndOffsetOneMovesEveryFaceOneUnit) {
    std::vector<MeshVertex> v = {tagged(7, 7, 7, 0), // a point: stays
                                 tagged(2, -1, 0, 0), tagged(4, -1, 0, 0), tagged(3, 2, 0, 0)};
    auto quad = quadAt(5);
    v.insert(v.end(), quad.begin(), quad.end());
    // The triangle's centroid is (3, 0, 0) and the quad's (0, 0, 5), so seen from the origin each
    // direction is a plain axis and the expected sums can be compared exactly.
    FixedMesh source(1, 0, 1, 1, v);
    MeshExplode explode;
    explode.addInput(&source);
    explode.seed.setValue(12);
    explode.amount.setValue(0);
    explode.offset.setValue(1);
    const Mesh& m = built(explode);
    ASSERT_EQ(m.vertices.size(), 8);
    expectNear(m.vertices[0].position, {7, 7, 7}, "point");
    // The triangle's centroid lies on +x from the centre, the quad's on +z.
    for (int i = 1; i < 4; ++i)
        expectNear(m.vertices[i].position, v[i].position + Vector3{1, 0, 0}, "triangle " + std::to_string(i),
                   0);
    for (int i = 4; i < 8; ++i)
        expectNear(m.vertices[i].position, v[i].position + Vector3{0, 0, 1}, "quad " + std::to_string(i), 0);

    // However far the centre, the move is one unit.
    explode.center.setComponents({0, 0, -10});
    // From z -10 the quad's centroid is 15 away, yet its first corner goes only from z 5 to z 6.
    expectNear(built(explode).vertices[4].position, {-1, -1, 6}, "quad from a far centre", 0);

    // A changed uv with the same vertex count reaches the output.
    source.mesh().vertices[5].uv0 = {0.75f, 0.5f};
    source.invalidate();
    EXPECT_EQ(built(explode).vertices[5].uv0.x, 0.75f);

    // The noise moves faces apart differently for different seeds.
    explode.amount.setValue(1);
    explode.offset.setValue(0);
    const float z12 = built(explode).vertices[4].position.z;
    explode.seed.setValue(13);
    EXPECT_NE(built(explode).vertices[4].position.z, z12);
}

TEST(MeshMultiply, CopiesAlongTheStepWithShiftedUvs) {
    std::vector<MeshVertex> v = {tagged(0, 0, 0, 0.125f)};
    auto quad = quadAt(0, 0.125f);
    // The normals point along x, not out of the face, since a quarter turn about z would leave a
    // +z normal as it was and prove nothing in the turning stage.
    for (auto& c : quad)
        c.normal = {1, 0, 0};
    v.insert(v.end(), quad.begin(), quad.end());
    FixedMesh source(1, 0, 0, 1, v);
    MeshMultiply multiply;
    multiply.addInput(&source);
    multiply.copies.setValue(3);
    multiply.translationStep.setComponents({0, 0, 2});
    multiply.scaleStep.setComponents({1, 1, 1});
    // 0.125 and 0.5 are exact in binary, so the shifted values 0.125, 0.625 and 1.125 can be
    // compared for equality.
    multiply.uvStep.setComponents({0.5f, 0});
    const Mesh& m = built(multiply);
    ASSERT_EQ(m.pointCount, 3);
    ASSERT_EQ(m.quadCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.vertices[i].position.z, 2.0f * i) << "point copy " << i;
        EXPECT_EQ(m.vertices[i].uv0.x, 0.125f + 0.5f * i) << "point copy " << i;
        for (int k = 0; k < 4; ++k) {
            const MeshVertex& q = m.vertices[3 + 4 * i + k];
            EXPECT_EQ(q.position.x, quad[k].position.x) << "quad copy " << i;
            EXPECT_EQ(q.position.z, 2.0f * i) << "quad copy " << i;
            EXPECT_EQ(q.uv0.x, 0.125f + 0.5f * i) << "quad copy " << i;
            expectNear(q.normal, {1, 0, 0}, "normals are not moved");
        }
    }

    // A turning step turns the normals of each copy once more.
    multiply.rotationStep.setComponents({0, 0, static_cast<float>(M_PI / 2)});
    const Mesh& turned = built(multiply);
    expectNear(turned.vertices[3].normal, {1, 0, 0}, "copy 0");
    expectNear(turned.vertices[7].normal, {0, 1, 0}, "copy 1");
    expectNear(turned.vertices[11].normal, {-1, 0, 0}, "copy 2");

    for (int32_t n : {0, -4}) {
        multiply.copies.setValue(n);
        EXPECT_EQ(built(multiply).vertices.size(), 0) << n;
    }
    // Five vertices times 2^30 copies is 5368709120, more than a 32-bit count can hold; the
    // operator has to give an empty mesh and name itself on stderr.
    multiply.copies.setValue(1 << 30);
    testing::internal::CaptureStderr();
    EXPECT_EQ(built(multiply).vertices.size(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MeshMultiply"), std::string::npos);
}

TEST(MeshMultiplyRandom, SeededJitterRepeatsAndDrawsZThenYThenX) {
    FixedMesh source(1, 0, 0, 0, {vertexAt(0, 0, 0)});
    MeshMultiplyRandom multiply;
    multiply.addInput(&source);
    multiply.copies.setValue(4);
    multiply.translationStep.setComponents({1, 0, 0});
    multiply.translationJitter.setComponents({1, 2, 4});
    multiply.seed.setValue(1234);
    const Mesh& m = built(multiply);
    ASSERT_EQ(m.pointCount, 4);
    std::vector<Vector3> first;
    for (const MeshVertex& v : m.vertices)
        first.push_back(v.position);

    // Copy 0 sits at its translation jitter: drawn z, then y, then x.
    seedRandom(1234);
    // A remainder of 0 to 999 gives -0.5 to 0.499, which the jitter parameter then widens by 4 on
    // z, 2 on y and 1 on x.
    auto jitter = [] { return static_cast<float>(nextRandom() % 1000 - 500) * 0.001f; };
    // Declarators in one statement are evaluated from left to right, so z takes the first draw; as
    // arguments of one call their order would be open.
    const float z = jitter() * 4, y = jitter() * 2, x = jitter() * 1;
    expectNear(first[0], {x, y, z}, "copy 0", 1e-6);
    // The tolerance belongs to this seed: two z jitters can lie almost 4 apart, so another seed
    // may fall outside 1.5.
    expectNear(first[1] - first[0], {1, 0, 0}, "copy 1 is one step on, with its own jitter", 1.5);
    EXPECT_NE(first[1].x - first[0].x, 1.0f);

    // Other draws in between do not change a rebuild.
    seedRandom(99);
    nextRandom();
    // No parameter has changed, so without this the old mesh would be kept and the comparison
    // would prove nothing.
    multiply.invalidate();
    const Mesh& again = built(multiply);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again.vertices[i].position, first[i]) << "copy " << i;

    multiply.seed.setValue(1235);
    EXPECT_NE(built(multiply).vertices[0].position, first[0]);

    // No copies: the generator is left where it was.
    seedRandom(77);
    const int32_t expectedNext = [] {
        seedRandom(77);
        return nextRandom();
    }();
    seedRandom(77);
    multiply.copies.setValue(0);
    EXPECT_EQ(built(multiply).vertices.size(), 0);
    EXPECT_EQ(nextRandom(), expectedNext);

    // An empty input makes no copies but draws their values all the same.
    FixedMesh empty;
    MeshMultiplyRandom none;
    none.addInput(&empty);
    none.copies.setValue(3);
    none.seed.setValue(5);
    seedRandom(5);
    // 27 is 3 copies times 9 draws, one for each component of the translation, rotation and scale
    // jitters.
    for (int k = 0; k < 27; ++k)
        nextRandom();
    const int32_t after = nextRandom();
    // Seeded with something other than 5, so the match needs the operator to seed the generator
    // itself and then draw exactly 27 values.
    seedRandom(77);
    EXPECT_EQ(built(none).vertices.size(), 0);
    EXPECT_EQ(nextRandom(), after);
}

TEST(MeshWireDeform, AStraightPathAlongYIsTheIdentity) {
    std::vector<MeshVertex> v = quadAt(0.5f);
    // y is 3 with a uLength of 1, so this corner also checks that the path is followed beyond u =
    // 1 and not cut off there.
    v[2].position = {0.25f, 3, -2};
    v[1].normal = {0, 0.6f, 0.8f};
    FixedMesh source(0, 0, 0, 1, v);
    TestSpline path([](float u) { return Vector3{0, u, 0}; });
    MeshWireDeform deform;
    deform.addInput(&source);
    deform.addInput(&path);
    deform.mapAxis.setComponents({0, 1, 0});
    deform.upAxis.setComponents({0, 0, 1});
    deform.uStart.setValue(0);
    deform.uLength.setValue(1);
    deform.directionStep.setValue(0.5f);
    deform.scale.setValue(1);
    const Mesh& m = built(deform);
    ASSERT_EQ(m.quadCount, 1);
    for (int k = 0; k < 4; ++k) {
        expectNear(m.vertices[k].position, v[k].position, "corner " + std::to_string(k), 1e-6);
        expectNear(m.vertices[k].normal, v[k].normal, "normal " + std::to_string(k), 1e-6);
    }

    // A third input scales the cross-section axes by its x and y (plus the scale).
    TestSpline widths([](float) { return Vector3{1, 2, 0}; });
    deform.addInput(&widths);
    deform.invalidate();
    expectNear(built(deform).vertices[2].position, {0.5f, 3, -6}, "scaled cross-section", 1e-6);

    // A quarter turn about the path takes the x axis to -z.
    deform.inputs.removeAt(2);
    // Degrees here, unlike the radians of MeshTransform. With the widths spline gone, corner 2
    // starts again from (0.25, 3, -2), and its z of -2 becomes the new x.
    deform.rotation.setValue(90);
    deform.invalidate();
    expectNear(built(deform).vertices[2].position, {-2, 3, -0.25f}, "turned cross-section", 1e-4);

    // A path that is not a spline, or a missing path, gives an empty mesh.
    FloatOperator notASpline;
    deform.inputs.removeAt(1);
    deform.invalidate();
    EXPECT_EQ(built(deform).vertices.size(), 0);
    // Takes index 1, which the removal freed, so the operator finds an input in the path's place
    // but not a spline.
    deform.addInput(&notASpline);
    deform.invalidate();
    EXPECT_EQ(built(deform).vertices.size(), 0);
}
