// The composition nodes: transforms about a pivot and on texture units,
// replicated copies with seeded jitter, point-to, selection by index, and
// walks over trees that hold inputs of other families.

#include <cmath>

#include "Operators/Scene/SceneDustParticles.h"
#include "Operators/Scene/SceneNormalMapper.h"
#include "Operators/Scene/SceneReplicate.h"
#include "Operators/Scene/SceneSelect.h"
#include "Operators/Scene/SceneToRender.h"
#include "Operators/Scene/SceneTransform.h"
#include "Operators/Scene/SceneWireDeform.h"
#include "Operators/Scene/StateNodes.h"
#include "SceneKit.h"
#include "math/Random.h"

namespace lantern::testing {
namespace {

using SceneComposition = GlFixture;

// Small node trees are built on the stack, run through update and draw, and checked in three ways:
// by the matrices of the nodes, by probes that record the GL state at the moment they are drawn,
// and by rendered pixels. Inputs are attached by address, so children are declared before the
// nodes that read them and are destroyed after them. Matrices, copies and internal nodes are read
// after an update, which builds them from the current parameters. expectNear serves the matrix
// checks, with a tolerance for the rounding that rotations bring.
void expectNear(Vector3 a, Vector3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(SceneComposition, TransformTurnsAndScalesAboutThePivot) {
    SceneAdd child;
    SceneTransform t;
    t.addInput(&child);
    t.scale.setComponents({1, 1, 1}); // a built transform starts at scale 0, as a file leaves it
    t.pivot.setComponents({1, 0, 0});
    // A quarter turn about z, in radians. The point (2,0,0) lies (1,0,0) from the pivot; that
    // offset turns to (0,1,0), and adding the pivot back gives (1,1,0). Turned about the origin it
    // would land on (0,2,0).
    t.rotation.setComponents({0, 0, 1.5707964f});
    t.update();
    expectNear(transformPoint(t.matrix(), {2, 0, 0}), {1, 1, 0});

    // Scale about the pivot too, then moved.
    t.rotation.setComponents({0, 0, 0});
    t.scale.setComponents({2, 2, 2});
    t.translation.setComponents({0, 0, 3});
    t.update();
    // The offset of 1 from the pivot doubles to 2, so x is 1 + 2 = 3. The translation comes after
    // the scale: z is 3, not 6.
    expectNear(transformPoint(t.matrix(), {2, 0, 0}), {3, 0, 3});
    // The pivot itself is unmoved by the scale and shows the translation alone.
    expectNear(transformPoint(t.matrix(), {1, 0, 0}), {1, 0, 3});
}

TEST_F(SceneComposition, TransformMultipliesTheModelviewAndTangentScaleForItsSubtreeOnly) {
    ProbeNode probe;
    SceneTransform t;
    t.addInput(&probe);
    t.translation.setComponents({1, 2, 3});
    t.scale.setComponents({2, 3, 4});
    SceneDrawContext context;
    glMatrixMode(GL_PROJECTION); // the node must select the modelview itself
    t.update();
    t.draw(context);
    ASSERT_EQ(probe.seen.size(), 1u);
    // GL matrices are stored by columns, so m[12] and m[14] are the x and z of the translation.
    // Scales of 2 and 4 must leave them at 1 and 3.
    EXPECT_FLOAT_EQ(probe.seen[0].modelview.m[12], 1);
    EXPECT_FLOAT_EQ(probe.seen[0].modelview.m[14], 3);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    Matrix4 after;
    // The matrix is read after the draw: an identity here shows that the node put back what it
    // multiplied in, so a sibling drawn next would not inherit the move.
    glGetFloatv(GL_MODELVIEW_MATRIX, after.m);
    EXPECT_EQ(after, Matrix4{});
    EXPECT_EQ(context.tangentScale, (Vector3{1, 1, 1}));
}

TEST_F(SceneComposition, TransformUvOnAnyUnitRestoresTheStacksAndTheUnit) {
    // Unit -1 stands for units 0 and 1 together; 0, 1 and 2 address one unit each. unit0 and unit1
    // tell which of the first two texture matrices the child must see translated.
    struct Case {
        int32_t unit;
        bool unit0, unit1;
        GLint childUnit; // the last unit pushed
    } cases[] = {{-1, true, true, GL_TEXTURE1},
                 {0, true, false, GL_TEXTURE0},
                 {1, false, true, GL_TEXTURE1},
                 {2, false, false, GL_TEXTURE2},
                 // Past GL's units: nothing pushed, the child sees the unit from before.
                 {99, false, false, GL_TEXTURE1}};
    for (const Case& c : cases) {
        ProbeNode probe;
        SceneTransformUV uv;
        uv.addInput(&probe);
        uv.unit.setValue(c.unit);
        uv.translation.setComponents({0.5f, 0.25f, 0});
        uv.update();
        // Unit 1 and the projection mode differ from GL's defaults, so a node that merely reset to
        // the defaults would fail the checks below. This is also the unit the child sees in the
        // case of unit 99.
        gl::glActiveTexture(GL_TEXTURE1);
        glMatrixMode(GL_PROJECTION);
        SceneDrawContext context;
        uv.draw(context);
        ASSERT_EQ(probe.seen.size(), 1u);
        const auto& s = probe.seen[0];
        EXPECT_FLOAT_EQ(s.texture0.m[12], c.unit0 ? 0.5f : 0.0f) << c.unit;
        EXPECT_FLOAT_EQ(s.texture1.m[12], c.unit1 ? 0.5f : 0.0f) << c.unit;
        EXPECT_EQ(s.activeUnit, c.childUnit) << "the child sees the last unit pushed";
        EXPECT_EQ(s.matrixMode, GL_PROJECTION) << "and the matrix mode as it was";
        // Both stacks popped, unit and mode as before.
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
        EXPECT_FLOAT_EQ(s.texture2.m[12], c.unit == 2 ? 0.5f : 0.0f) << c.unit;
        // GL keeps a matrix stack for each texture unit and reports that of the active one, so the
        // loop selects the units in turn. Depth 1 means only the base matrix is left.
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2}) {
            gl::glActiveTexture(unit);
            EXPECT_EQ(integer(GL_TEXTURE_STACK_DEPTH), 1) << c.unit;
            Matrix4 m;
            glGetFloatv(GL_TEXTURE_MATRIX, m.m);
            EXPECT_EQ(m, Matrix4{}) << c.unit;
        }
        // The loop above leaves unit 2 active; unit 0 and the modelview are selected again so that
        // the next case starts from the usual state.
        gl::glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_MODELVIEW);
    }
}

TEST_F(SceneComposition, MultiplyPlacesCopiesAlongTheStepAndDrawsNineValuesEach) {
    ProbeNode probe;
    SceneMultiply mul;
    mul.addInput(&probe);
    mul.copies.setValue(3);
    mul.translationStep.setComponents({1, 0, 0});
    mul.scaleStep.setComponents({1, 1, 1});
    mul.seed.setValue(77);
    mul.update();

    ASSERT_EQ(mul.getChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* copy = dynamic_cast<SceneTransform*>(mul.getChild(i));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->inputs.size(), 1);
        EXPECT_EQ(copy->inputs[0], &probe);
        // Copy i stands i steps from the start, so copy 0 is unmoved and copy 2 is at x = 2.
        expectNear(transformPoint(copy->matrix(), {0, 0, 0}), {float(i), 0, 0});
        EXPECT_EQ(copy->scale.getVector(), (Vector3{1, 1, 1}));
    }
    // 27 values were drawn after seeding: the generator continues there.
    seedRandom(77);
    for (int i = 0; i < 27; ++i)
        nextRandom();
    // This is value 28 after seeding, three copies having used nine each. The positions above show
    // no jitter, so the values are drawn even where they move nothing; skipping them would shift
    // what later users of the generator get.
    const int32_t expected = nextRandom();
    // No parameter has changed, so the node is marked by hand to make the update seed and draw
    // again.
    mul.invalidate();
    mul.update();
    EXPECT_EQ(nextRandom(), expected);

    SceneDrawContext context;
    mul.draw(context);
    ASSERT_EQ(probe.seen.size(), 3u);
    EXPECT_FLOAT_EQ(probe.seen[2].modelview.m[12], 2);
}

TEST_F(SceneComposition, MultiplyJitterFollowsTheGeneratorOrderAndRepeats) {
    // The fields are translation, rotation, scale, whereas the generator's values are used for
    // translation, scale, rotation. The amplitudes all differ, so a swapped axis or group would
    // change the matrix.
    const MultiplyJitter amplitude{{1, 2, 3}, {0.5f, 0.25f, 0.125f}, {0.1f, 0.2f, 0.3f}};
    const std::vector<Matrix4> a = copyMatrices(4, 9, Matrix4{}, amplitude);
    const std::vector<Matrix4> b = copyMatrices(4, 9, Matrix4{}, amplitude);
    ASSERT_EQ(a.size(), 4u);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]);
    EXPECT_FALSE(a[0] == copyMatrices(1, 10, Matrix4{}, amplitude)[0]);

    // Copy 0 by hand: translation z, y, x; scale z, y, x; rotation z, y, x.
    seedRandom(9);
    int32_t r[9];
    for (int32_t& v : r)
        v = nextRandom();
    // For a value that is not negative this gives -0.5 to 0.499 times the amplitude: 750 at
    // amplitude 2 gives 0.5.
    const auto centred = [](int32_t v, float amp) { return float((v % 1000 - 500) * 0.001 * amp); };
    // Scale jitter is not centred: it starts at 1 and only grows for values that are not negative.
    // 500 at amplitude 0.2 gives 1.1.
    const auto scaled = [](int32_t v, float amp) { return float((v % 1000) * 0.001 * amp + 1.0); };
    // The first value of each group of three belongs to z, hence the indices running backwards.
    const Vector3 t{centred(r[2], 1), centred(r[1], 2), centred(r[0], 3)};
    const Vector3 s{scaled(r[5], 0.1f), scaled(r[4], 0.2f), scaled(r[3], 0.3f)};
    const Vector3 rot{centred(r[8], 0.5f), centred(r[7], 0.25f), centred(r[6], 0.125f)};
    EXPECT_EQ(a[0], composeTRS(t, rot, s));
}

TEST_F(SceneComposition, MultiplyRebuildsOnEveryUpdateAndOwnsItsCopies) {
    ProbeNode probe;
    {
        SceneMultiply mul;
        mul.addInput(&probe);
        mul.copies.setValue(2);
        mul.update();
        mul.invalidate();
        mul.update();
        EXPECT_EQ(mul.rebuilds(), 2);
        EXPECT_NE(mul.getChild(0), nullptr);
        // The copies hang on the child without becoming its dependents.
        EXPECT_EQ(probe.dependents.size(), 1);

        // No positive count: no rebuild, no copies drawn or listed.
        mul.copies.setValue(0);
        mul.update();
        EXPECT_EQ(mul.rebuilds(), 2);
        EXPECT_EQ(mul.getChildCount(), 0);
        SceneDrawContext context;
        mul.draw(context);
        EXPECT_TRUE(probe.seen.empty());
    }
}

TEST_F(SceneComposition, MultiplyDrawsCopiesWherePixelsShowThem) {
    auto mesh = quadMesh(-0.2f, -0.2f, 0.2f, 0.2f);
    auto leaf = leafOf(*mesh);
    SceneMultiply mul;
    mul.addInput(leaf.get());
    mul.copies.setValue(3);
    mul.translationStep.setComponents({1, 0, 0});
    mul.scaleStep.setComponents({1, 1, 1});
    SceneToRender render;
    render.addInput(&mul);
    orthoView(2);
    // This moves the row of copies from x = 0, 1, 2 to -1, 0, 1, centred in the view. It comes
    // after orthoView, which sets up the view it adds to.
    glTranslatef(-1, 0, 0);
    render.render();
    for (float x : {-1.0f, 0.0f, 1.0f})
        EXPECT_TRUE(lit(pixelAt(x, 0, 2))) << x;
    // The quads are 0.4 wide, so -0.5 falls in the gap between -0.8 and -0.2, and 1.7 lies beyond
    // the last edge at 1.2.
    EXPECT_FALSE(lit(pixelAt(-0.5f, 0, 2)));
    EXPECT_FALSE(lit(pixelAt(1.7f, 0, 2)));
}

TEST_F(SceneComposition, SwitchSelectsByIndexLastOrAll) {
    // An index from 0 up picks that input, -2 the last one and -3 all of them. Other values, here
    // -1, -4 and 3 with three inputs, draw nothing.
    struct Case {
        int32_t index;
        std::vector<int> drawn;
    } cases[] = {{-2, {2}}, {-3, {0, 1, 2}}, {3, {}}, {1, {1}}, {-1, {}}, {-4, {}}};
    for (const Case& c : cases) {
        ProbeNode p[3];
        SceneSwitch sw;
        for (ProbeNode& n : p)
            sw.addInput(&n);
        sw.index.setValue(c.index);
        SceneDrawContext context;
        sw.draw(context);
        std::vector<int> drawn;
        for (int i = 0; i < 3; ++i)
            if (!p[i].seen.empty()) drawn.push_back(i);
        EXPECT_EQ(drawn, c.drawn) << c.index;
        EXPECT_EQ(sw.selected().size(), c.drawn.size());
    }
    SceneSwitch empty;
    SceneDrawContext context;
    empty.draw(context); // no inputs: nothing, no failure
    EXPECT_TRUE(empty.selected().empty());
}

TEST_F(SceneComposition, ExtractDrawsOneChildOfItsFirstInputOnly) {
    // The index counts the children of the group, not the inputs of the extract node. Negative
    // values have no special meaning here: -1 draws nothing, as does 2, one past the end.
    struct Case {
        int32_t index;
        int drawn; // -1: none
    } cases[] = {{0, 0}, {1, 1}, {2, -1}, {-1, -1}};
    for (const Case& c : cases) {
        ProbeNode p[2];
        SceneAdd group;
        group.addInput(&p[0]);
        group.addInput(&p[1]);
        SceneExtract ex;
        ex.addInput(&group);
        ex.index.setValue(c.index);
        SceneDrawContext context;
        ex.draw(context);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(p[i].seen.size(), i == c.drawn ? 1u : 0u) << c.index;
        EXPECT_EQ(ex.selected(), c.drawn < 0 ? nullptr : &p[c.drawn]);
    }
}

TEST_F(SceneComposition, MeasureAndAddPassTheirChildrenThrough) {
    ProbeNode a, b;
    SceneAdd add;
    add.addInput(&a);
    add.addInput(&b);
    SceneMeasure measure;
    measure.addInput(&add);
    SceneDrawContext context;
    measure.draw(context);
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen.size(), 1u);
    // The probe could now be reached both directly and through the add node, so its count staying
    // at 1 shows that neither input was drawn.
    measure.addInput(&a); // two inputs: nothing
    measure.draw(context);
    EXPECT_EQ(a.seen.size(), 1u);
}

TEST_F(SceneComposition, PointToTurnsEachMeshToTheTarget) {
    auto mesh = quadMesh(-0.5f, -0.5f, 0.5f, 0.5f);
    auto leaf = leafOf(*mesh);
    SceneTransform place;
    place.addInput(leaf.get());
    place.translation.setComponents({0.5f, 0, 0});
    place.scale.setComponents({1, 1, 1});
    ScenePointTo point;
    point.addInput(&place);
    SceneToRender render;
    render.addInput(&point);

    // Target straight ahead (+z): the quad faces it as it is.
    point.target.setComponents({0.5f, 0, 5});
    orthoView(2);
    render.render();
    const int facing = litPixels(readFrame(64, 64));
    // The view is 4 units wide over 64 pixels, 16 to the unit, so the unit quad covers about 256
    // pixels. The tolerance leaves room for its edges.
    EXPECT_NEAR(facing, 16 * 16, 40);
    EXPECT_TRUE(lit(pixelAt(0.5f, 0, 2)));

    // Target to the side: the quad turns edge-on to the view.
    point.target.setComponents({5, 0, 0});
    orthoView(2);
    render.render();
    EXPECT_LT(litPixels(readFrame(64, 64)), 20);

    // Target up and to the side at 45 degrees: a narrower quad.
    point.target.setComponents({5.5f, 0, 5});
    orthoView(2);
    render.render();
    const int turned = litPixels(readFrame(64, 64));
    // Seen from the quad at x = 0.5, the target is offset by (5,0,5). The turn of 45 degrees
    // narrows the width by cos 45, about 0.7071: from 256 pixels to about 181.
    EXPECT_NEAR(turned, facing * 0.7071, 24);
    EXPECT_EQ(point.rebuilds(), 1) << "the target alone never rebuilds";
}

TEST_F(SceneComposition, PointToRebuildsOnlyWhenItsInputChanges) {
    auto mesh = quadMesh(0, 0, 1, 1);
    auto leafA = leafOf(*mesh);
    auto leafB = leafOf(*mesh);
    SceneMultiply mul;
    mul.addInput(leafA.get());
    mul.copies.setValue(3);
    mul.translationStep.setComponents({0, 2, 0});
    mul.scaleStep.setComponents({1, 1, 1});
    SceneTransform moved;
    moved.addInput(leafB.get());
    moved.translation.setComponents({5, 0, 0});
    moved.scale.setComponents({1, 1, 1});
    SceneAdd group;
    group.addInput(&mul);
    group.addInput(&moved);
    ScenePointTo point;
    point.addInput(&group);

    point.update();
    EXPECT_EQ(point.rebuilds(), 1);
    ASSERT_EQ(point.getChildCount(), 4);
    // The tree is flattened to one node for each mesh reached: three copies of the first leaf,
    // then the moved second one. Checking where the origin lands leaves the turn out of it, since
    // each mesh turns about its own position.
    const Vector3 expected[4] = {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {5, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        auto* node = dynamic_cast<SceneTransform*>(point.getChild(k));
        ASSERT_NE(node, nullptr);
        expectNear(transformPoint(node->matrix(), {0, 0, 0}), expected[k]);
        // The internal node holds the leaf itself; the transforms on the way down are already
        // folded into its matrix.
        EXPECT_EQ(node->inputs[0], k < 3 ? leafA.get() : leafB.get());
    }

    point.target.setComponents({1, 2, 3});
    point.update();
    EXPECT_EQ(point.rebuilds(), 1);
    SceneDrawContext context;
    context.pass = kSetupPass; // the leaves draw nothing in this pass
    point.draw(context);
    EXPECT_EQ(point.rebuilds(), 1);

    // This node is two levels below point, under the group, so the change has to travel up through
    // the group to cause the rebuild.
    moved.translation.setComponents({6, 0, 0});
    point.update();
    EXPECT_EQ(point.rebuilds(), 2);
    // The child is fetched again because a rebuild replaces the internal nodes; a pointer kept
    // from before it must not be used.
    expectNear(transformPoint(dynamic_cast<SceneTransform*>(point.getChild(3))->matrix(), {0, 0, 0}),
               {6, 0, 0});
    EXPECT_EQ(point.getChildCount(), 4) << "the old internal nodes are gone";
}

TEST_F(SceneComposition, PointToMatrixAimsZAtTheTarget) {
    // The target lies straight along +z, so nothing turns and only the move to x = 1 remains.
    const Matrix4 m = pointToMatrix({1, 0, 0}, {1, 0, 5});
    EXPECT_EQ(transformPoint(m, {0, 0, 0}), (Vector3{1, 0, 0}));
    expectNear(transformPoint(m, {0, 0, 1}), {1, 0, 1});
    // Local z now points along +x while y stays up. The point one unit out lands at distance 1,
    // not 3: the distance to the target does not scale the mesh.
    const Matrix4 side = pointToMatrix({0, 0, 0}, {3, 0, 0});
    expectNear(transformPoint(side, {0, 0, 1}), {1, 0, 0});
    expectNear(transformPoint(side, {0, 1, 0}), {0, 1, 0});
}

// A tree holding every kind of input that is not a scene node: the walk
// and point-to see scene nodes only.
TEST_F(SceneComposition, WalksVisitSceneNodesOnly) {
    auto mesh = quadMesh(0, 0, 1, 1);
    auto leaf = leafOf(*mesh);
    auto texture = FixedTexture::solid(2, 2, {255, 255, 255, 255});
    FunctionSpline path([](float u) { return Vector3{0, u, 0}; });
    FunctionSpline widths([](float) { return Vector3{0, 0, 0}; });

    SetTexture set;
    set.addInput(leaf.get());
    set.addInput(texture.get());
    SceneNormalMapper mapper;
    mapper.addInput(&set);
    mapper.addInput(texture.get());
    mapper.addInput(texture.get());
    SceneWireDeform wire;
    wire.addInput(&mapper);
    wire.addInput(&path);
    wire.addInput(&widths);
    SceneDustParticles dust;
    dust.addInput(texture.get());
    SceneAdd root;
    root.addInput(&wire);
    root.addInput(&dust);

    std::vector<int32_t> entered, left;
    walkScene(
        root, [&](SceneOperator& n) { entered.push_back(n.typeId()); },
        [&](SceneOperator& n) { left.push_back(n.typeId()); });
    // Nodes are entered parent first, then their inputs in order, so the whole wire branch down to
    // the mesh comes before the dust. The textures and splines among the inputs leave no entry.
    const std::vector<int32_t> order = {SceneAdd::kTypeId,          SceneWireDeform::kTypeId,
                                        SceneNormalMapper::kTypeId, SetTexture::kTypeId,
                                        MeshToScene::kTypeId,       SceneDustParticles::kTypeId};
    EXPECT_EQ(entered, order);
    // Only the number of leave calls is compared: one for each node entered.
    EXPECT_EQ(left.size(), order.size());

    ScenePointTo point;
    point.addInput(&root);
    point.update();
    // The dust is a scene node and the walk enters it, but it gets no internal node; the one mesh
    // leaf does, found beneath the deform, the mapper and the texture node.
    ASSERT_EQ(point.getChildCount(), 1);
    EXPECT_EQ(point.getChild(0)->inputs[0], leaf.get());
}

} // namespace
} // namespace lantern::testing
