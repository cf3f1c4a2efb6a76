// The state nodes on a real context: each gives back every piece of GL
// state it touched in every pass, and sets what it promises for its
// subtree in the passes it acts in.

#include "SceneGl.h"

#include <functional>
#include <set>

#include "Operators/Scene/SceneDustParticles.h"
#include "Operators/Scene/SceneNormalMapper.h"
#include "Operators/Scene/SceneReplicate.h"
#include "Operators/Scene/SceneSelect.h"
#include "Operators/Scene/SceneTransform.h"
#include "Operators/Scene/SceneWireDeform.h"
#include "SceneKit.h"
#include "glsl/GlScopes.h"
#include "scenefile/TypeTable.h"

namespace lantern {
namespace {

using testing::FixedMesh;
using testing::FunctionSpline;
using testing::Probe;
using testing::rgba;
using testing::sameGlState;
using testing::set2;
using testing::set3;
using testing::snapshotGlState;

// The tests check in two ways. One compares GL snapshots taken before and after a draw. The other
// hangs a Probe inside the node: its look callback runs while the subtree is drawn, copies GL
// state into locals of the test, and the test checks those after the draw has returned.
class StateNodes : public testing::SceneGl {
  protected:
    // A drawn leaf (a textured quad) below a probe, so that every node
    // really draws something inside.
    Probe& leafProbe() {
        // Each call makes a new quad and a new probe, so a case that calls this twice gets two
        // separate children. The nodes live in parts, not in the test body, which is why
        // references to them can be returned from the build functions.
        FixedMesh* mesh = nullptr;
        auto& quad = parts.meshNode(mesh);
        mesh->set(0, 0, 0, 1, testing::quadVertices(0, 0, 1));
        auto& probe = parts.make<Probe>();
        probe.addInput(&quad);
        return probe;
    }
    // A destination that is not the window, and a state away from GL's
    // defaults where a node could reset instead of restoring.
    void beginDestination(RenderTarget& canvas) {
        // The canvas is rendered first, so that nothing its render does to GL can overwrite the
        // values set below. Those values are what the snapshots in the test then start from.
        canvas.destination.setValue(RenderTarget::kOffscreen);
        canvas.widthParam.setValue(32);
        canvas.heightParam.setValue(32);
        canvas.render();
        // The viewport covers x 2 to 22 and y 3 to 28 of the 32 x 32 canvas. A node that puts back
        // the full target size instead of the viewport it found leaves a different rectangle.
        glViewport(2, 3, 20, 25);
        glMatrixMode(GL_PROJECTION);
        // glOrtho, like the translate and rotate below, multiplies onto the current matrix. It
        // relies on both matrices being identity on entry, which endDestination sees to after each
        // case; otherwise the transforms would pile up from case to case.
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(0.25f, 0, -1);
        glRotatef(30, 0, 0, 1); // a billboard has a rotation to drop
        gl::glActiveTexture(GL_TEXTURE1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthFunc(GL_GREATER);
        glClearColor(0.5f, 0.25f, 0, 1);
    }
    void endDestination() {
        // Only what beginDestination does not overwrite by itself is put back here: the matrices,
        // which it multiplies onto, and the active unit. The next beginDestination sets viewport,
        // blending, depth function and clear colour again.
        gl::glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // No target may stay current past this point, because the canvas given to beginDestination
        // is a local of the loop body and goes out of scope right after this call.
        activeTarget().setCurrent(nullptr);
    }
};

// Each case is built, searched for the type it claims to try, then drawn directly in each pass
// between two snapshots, and once more through SceneToRender. At the end the types found are held
// against the type table, so a new scene operator makes this test fail until it gets a case here.
TEST_F(StateNodes, EveryNodeGivesBackTheStateItFoundInEveryPass) {
    // The picture's content does not matter, only that rendering it gives it a texture name. A
    // RenderTarget that was never rendered has none, and SetTexture would then draw its child
    // untextured, as the last test in this file shows, leaving nothing to restore.
    RenderTarget textureSource;
    textureSource.destination.setValue(RenderTarget::kOffscreen);
    textureSource.widthParam.setValue(4);
    textureSource.heightParam.setValue(4);
    textureSource.render();
    activeTarget().setCurrent(nullptr);

    // Each case: the scene type it tries (a node of that type is in the
    // built tree), a name, and the tree, built around drawn leaves.
    struct Case {
        // The type is looked up in the type table and must match a node in the built tree, while
        // the name only labels failures. They differ where one type has several cases or where the
        // node needs another one above it to act.
        const char* type;
        const char* name;
        std::function<SceneOperator&()> build;
        // Checks and undoes what the node leaves set on purpose.
        std::function<void()> left = nullptr;
    };
    // A camera with a child leaves the local viewer on in every pass, for
    // what is drawn after it.
    auto localViewerLeftOn = [] {
        // This runs between the draw and the second snapshot, once per pass. The flag is first
        // checked to be 1, so that clearing it cannot hide a camera that never set it, and then
        // goes back to 0, GL's default, so that the snapshots can match.
        GLint localViewer = 0;
        glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
        EXPECT_EQ(localViewer, 1);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    };
    // The curve runs from (0, 0, 0) to (1, 0.5, 0) as u goes from 0 to 1. It is declared before
    // the table because the SceneWireDeform case captures it by reference.
    auto& path = parts.make<FunctionSpline>([](float u) { return Vector3{u, 0.5f * u * u, 0}; });
    const Case cases[] = {
        {"Camera", "Camera",
         [&]() -> SceneOperator& {
             auto& c = parts.camera({1, 2, 5}, {0, 0, 0}, 60, 1.5f, 0.5f, 50, 3, rgba(9, 9, 9));
             c.roll.setValue(0.3f);
             c.addInput(&leafProbe());
             return c;
         },
         localViewerLeftOn},
        {"Camera", "Camera without child",
         [&]() -> SceneOperator& {
             // This case has no undo step, so a camera without a child must leave the local viewer
             // flag as it was, unlike the camera with a child above.
             return parts.camera({1, 2, 5}, {0, 0, 0});
         }},
        {"Material", "Material",
         [&]() -> SceneOperator& {
             auto& m = parts.emissive(rgba(10, 20, 30));
             // Both switches are on so that there is more to give back: vertexColors turns on
             // GL_COLOR_MATERIAL, and allowBlending sets blendAllowed in the draw context, which
             // the loop expects to be false again after the draw.
             m.vertexColors.setValue(1);
             m.allowBlending.setValue(1);
             m.shininess.setValue(20);
             m.addInput(&leafProbe());
             m.addInput(&leafProbe());
             return m;
         }},
        {"Fog", "Fog",
         [&]() -> SceneOperator& {
             auto& f = parts.make<Fog>();
             f.mode.setValue(GL_EXP2);
             f.color.setComponents(rgba(1, 2, 3));
             f.density.setValue(0.5f);
             f.start.setValue(1);
             f.end.setValue(9);
             f.addInput(&leafProbe());
             return f;
         }},
        {"DrawStyle", "DrawStyle",
         [&]() -> SceneOperator& {
             auto& d = parts.make<DrawStyle>();
             // With faces 2 and polygon mode 1 culling goes off and both faces are drawn as lines,
             // as the first row of the DrawStyle test below spells out.
             d.faces.setValue(2);
             d.polygonMode.setValue(1);
             d.alphaTest.setValue(1);
             d.alphaFunction.setValue(GL_GEQUAL);
             d.alphaReference.setValue(0.5f);
             d.lineWidth.setValue(3);
             d.addInput(&leafProbe());
             return d;
         }},
        {"ZBuffer", "ZBuffer",
         [&]() -> SceneOperator& {
             auto& z = parts.make<ZBuffer>();
             // Depth mode 1 turns depth writes off, and GL_ALWAYS differs from the GL_GREATER that
             // beginDestination set, so both the write mask and the function have to be restored.
             z.depthMode.setValue(1);
             z.depthFunction.setValue(GL_ALWAYS);
             z.addInput(&leafProbe());
             return z;
         }},
        {"SceneBlendMode", "SceneBlendMode under Material",
         [&]() -> SceneOperator& {
             auto& m = parts.emissive(rgba(10, 20, 30));
             // The blend node acts only under a material that allows blending. Without this line
             // it would change nothing and the case would pass without testing it. The node
             // returned is the material, and the blend node is found by the walk through the tree.
             m.allowBlending.setValue(1);
             auto& b = parts.make<SceneBlendMode>();
             b.srcColorFactor.setValue(GL_DST_COLOR);
             b.srcAlphaFactor.setValue(GL_ZERO);
             b.dstColorFactor.setValue(GL_ZERO);
             b.dstAlphaFactor.setValue(GL_ONE);
             b.colorEquation.setValue(GL_FUNC_ADD);
             b.alphaEquation.setValue(GL_MAX);
             m.addInput(&b);
             b.addInput(&leafProbe());
             return m;
         }},
        {"SceneClipPlane", "SceneClipPlane",
         [&]() -> SceneOperator& {
             auto& c = parts.make<SceneClipPlane>();
             set3(c.point, 0, 0, 0.5f);
             c.mode.setValue(1);
             c.addInput(&leafProbe());
             return c;
         }},
        {"SetTexture", "SetTexture",
         [&]() -> SceneOperator& {
             auto& t = parts.make<SetTexture>();
             t.unit.setValue(1);
             t.wrapS.setValue(GL_REPEAT);
             t.wrapT.setValue(GL_CLAMP_TO_EDGE);
             // The order of the inputs matters: first the subtree to draw, then the source of the
             // texture.
             t.addInput(&leafProbe());
             t.addInput(&textureSource);
             return t;
         }},
        {"MeshToScene", "MeshToScene billboard",
         [&]() -> SceneOperator& {
             FixedMesh* mesh = nullptr;
             auto& quad = parts.meshNode(mesh);
             // One point, one line, one triangle and one quad, so the list holds 1 + 2 + 3 + 4 =
             // 10 vertices in that order. The counts and the list have to be changed together.
             mesh->set(1, 1, 1, 1,
                       {testing::vertexAt(0, 0, 0), testing::vertexAt(0, 0, 0), testing::vertexAt(1, 0, 0),
                        testing::vertexAt(0, 0, 0), testing::vertexAt(1, 0, 0), testing::vertexAt(0, 1, 0),
                        testing::vertexAt(0, 0, 0), testing::vertexAt(1, 0, 0), testing::vertexAt(1, 1, 0),
                        testing::vertexAt(0, 1, 0)});
             quad.billboard.setValue(1);
             // The billboard's change is not pushed: the transform above it
             // gives the modelview back.
             auto& turn = parts.make<SceneTransform>();
             set3(turn.rotation, 0, 0, 0.5f);
             turn.addInput(&quad);
             auto& t = parts.make<SetTexture>();
             t.unit.setValue(0);
             t.wrapS.setValue(GL_REPEAT);
             t.wrapT.setValue(GL_REPEAT);
             t.addInput(&turn);
             t.addInput(&textureSource);
             return t;
         }},
        {"PointLight", "PointLight",
         [&]() -> SceneOperator& {
             auto& l = parts.pointLight();
             l.addInput(&leafProbe());
             return l;
         }},
        {"SceneSpotLight", "SceneSpotLight with shadow",
         [&]() -> SceneOperator& {
             auto& l = parts.spotLight(40, true, 32);
             l.addInput(&leafProbe());
             return l;
         }},
        {"SceneAdd", "SceneAdd",
         [&]() -> SceneOperator& {
             auto& a = parts.make<SceneAdd>();
             a.addInput(&leafProbe());
             a.addInput(&leafProbe());
             return a;
         }},
        {"SceneSwitch", "SceneSwitch of all",
         [&]() -> SceneOperator& {
             auto& w = parts.make<SceneSwitch>();
             w.index.setValue(-3);
             w.addInput(&leafProbe());
             w.addInput(&leafProbe());
             return w;
         }},
        {"SceneExtract", "SceneExtract",
         [&]() -> SceneOperator& {
             auto& a = parts.make<SceneAdd>();
             a.addInput(&leafProbe());
             a.addInput(&leafProbe());
             auto& e = parts.make<SceneExtract>();
             e.index.setValue(1);
             e.addInput(&a);
             return e;
         }},
        {"SceneMeasure", "SceneMeasure",
         [&]() -> SceneOperator& {
             auto& m = parts.make<SceneMeasure>();
             m.addInput(&leafProbe());
             return m;
         }},
        {"SceneTransform", "SceneTransform",
         [&]() -> SceneOperator& {
             auto& t = parts.make<SceneTransform>();
             set3(t.translation, 0.5f, -0.25f, 1);
             set3(t.rotation, 0.3f, 0.2f, 0.1f);
             set3(t.scale, 2, 0.5f, 1);
             set3(t.pivot, 0.1f, 0, 0);
             t.addInput(&leafProbe());
             return t;
         }},
        {"SceneTransformUV", "SceneTransformUV on both units",
         [&]() -> SceneOperator& {
             auto& t = parts.make<SceneTransformUV>();
             t.unit.setValue(-1);
             set3(t.translation, 0.5f, 0.25f, 0);
             set3(t.rotation, 0, 0, 0.4f);
             set3(t.scale, 2, 2, 1);
             t.addInput(&leafProbe());
             return t;
         }},
        {"SceneTransformUV", "SceneTransformUV on unit 1",
         [&]() -> SceneOperator& {
             auto& t = parts.make<SceneTransformUV>();
             t.unit.setValue(1);
             set3(t.translation, 0.5f, 0.25f, 0);
             t.addInput(&leafProbe());
             return t;
         }},
        {"SceneMultiply", "SceneMultiply with jitter",
         [&]() -> SceneOperator& {
             auto& m = parts.make<SceneMultiply>();
             m.copies.setValue(3);
             set3(m.translationStep, 0.5f, 0, 0);
             set3(m.rotationStep, 0, 0, 0.2f);
             set3(m.scaleStep, 1, 1, 1);
             set3(m.translationJitter, 0.1f, 0.1f, 0);
             set3(m.rotationJitter, 0, 0.1f, 0);
             set3(m.scaleJitter, 0.1f, 0, 0);
             m.seed.setValue(7);
             m.addInput(&leafProbe());
             return m;
         }},
        {"ScenePointTo", "ScenePointTo",
         [&]() -> SceneOperator& {
             auto& t = parts.make<SceneTransform>();
             set3(t.translation, 0.5f, 0, 0);
             t.addInput(&leafProbe());
             auto& p = parts.make<ScenePointTo>();
             set3(p.target, 0, 1, 3);
             p.addInput(&t);
             return p;
         }},
        {"SceneDustParticles", "SceneDustParticles",
         [&]() -> SceneOperator& {
             auto& d = parts.make<SceneDustParticles>();
             d.count.setValue(20);
             d.seed.setValue(3);
             d.gridSize.setValue(4);
             d.sizeRange.setComponents({0.1f, 0.3f});
             d.focusDistance.setValue(2);
             d.focusRange.setValue(1);
             d.textureCells.setComponents({2, 2});
             // The texture source is the only input, so there is no probe below this node and the
             // snapshots alone judge it.
             d.addInput(&textureSource);
             return d;
         }},
        {"SceneNormalMapper", "SceneNormalMapper",
         [&]() -> SceneOperator& {
             auto& n = parts.make<SceneNormalMapper>();
             n.parallaxScale.setValue(0.05f);
             n.vertexColorIntensity.setValue(1);
             n.addInput(&leafProbe());
             n.addInput(&textureSource);
             n.addInput(&textureSource);
             return n;
         }},
        {"SceneWireDeform", "SceneWireDeform with gloss",
         [&]() -> SceneOperator& {
             // The deformed subtree has its own texture on unit 0, so SetTexture's binding and the
             // state that the deform node sets are in force at the same time and have to be undone
             // one inside the other. The spline comes second, after the subtree.
             auto& t = parts.make<SetTexture>();
             t.unit.setValue(0);
             t.addInput(&leafProbe());
             t.addInput(&textureSource);
             auto& w = parts.make<SceneWireDeform>();
             set3(w.mapAxis, 0, 1, 0);
             set3(w.upAxis, 0, 0, 1);
             w.uLength.setValue(1);
             w.resolution.setValue(8);
             set2(w.splineValueRange, 0, 1);
             w.directionStep.setValue(0.01f);
             w.scale.setValue(1);
             w.glossMap.setValue(1);
             w.pointSizeScale.setValue(1);
             w.pointSizeRangeMin.setValue(1);
             w.pointSizeRangeMax.setValue(10);
             w.addInput(&t);
             w.addInput(&path);
             return w;
         }},
    };
    // Every scene row of the type table has a case.
    std::set<int32_t> tried;
    // A name that is not in the table gives -1 instead of a crash. The case then normally marks
    // nothing as tried, and the check at the end names the row that was missed.
    auto typeIdOf = [](const char* name) {
        const OperatorType* row = findOperatorType(name);
        return row ? row->id : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneOperator& node = c.build();
        // A type counts as tried only when a node of that type is really in the tree; the string
        // in the case is not enough. The first callback does the work and the second, empty one is
        // there because walkScene takes two.
        walkScene(
            node,
            [&](SceneOperator& n) {
                if (n.typeId() == typeIdOf(c.type)) tried.insert(n.typeId());
            },
            [](SceneOperator&) {});
        RenderTarget canvas;
        beginDestination(canvas);
        // Each pass gets its own snapshot and a fresh context, so a leak is reported in the pass
        // that caused it, and light and clip plane counts start again from their initial values.
        for (int32_t pass : {kSetupPass, kShadowPass, kDrawPass}) {
            SCOPED_TRACE(pass);
            const auto before = snapshotGlState();
            SceneDrawContext context;
            context.pass = pass;
            node.draw(context);
            // This has to happen before the snapshots are compared, since the lights would
            // otherwise count as a leak. Light 0 is enough because no case holds more than one
            // light; a case with two would need its second light switched off here too.
            if (pass == kSetupPass && context.lightCount > 0) {
                // A light's GL light stays on until the scene ends: that
                // and nothing else is left.
                EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
                EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
                glDisable(GL_LIGHT0);
                glDisable(GL_LIGHTING);
            }
            if (c.left) c.left();
            EXPECT_TRUE(sameGlState(before, snapshotGlState()));
            // The context carries state beside GL's own, and the nodes drawn next read it. A clip
            // plane not handed back, or a blend or coordinate flag left on, would change how later
            // siblings draw even if GL itself were restored.
            EXPECT_EQ(context.nextClipPlane, GL_CLIP_PLANE0);
            EXPECT_FALSE(context.blendAllowed);
            EXPECT_FALSE(context.textureUnits[0].coordsEnabled || context.textureUnits[1].coordsEnabled);
            expectNoGlError("by the node");
        }
        // The whole protocol through SceneToRender as well.
        const auto before = snapshotGlState();
        // No undo step follows this run, not even for the camera with a child or for the lights.
        // Here the end of the scene has to bring all the compared state back by itself.
        SceneToRender toRender;
        toRender.addInput(&node);
        toRender.render();
        // toRender is a local that dies with this iteration, while the node lives on in parts. Its
        // entry among the node's dependents must go first, or the node would keep a pointer to a
        // destroyed object.
        node.dependents.removeFirst(&toRender);
        EXPECT_TRUE(sameGlState(before, snapshotGlState()));
        endDestination();
    }
    int32_t sceneRows = 0;
    for (const OperatorType& row : operatorTypes()) {
        if (row.family != Family::Scene) continue;
        ++sceneRows;
        EXPECT_TRUE(tried.count(row.id)) << "no case draws a " << row.name;
    }
    // This guards against a table that is empty or has lost its scene rows, for which the loop
    // above would check little or nothing and still pass. The cases name 22 different types, so 21
    // or 22 rows satisfy both checks.
    EXPECT_GT(sceneRows, 20);
}

// What a probe inside the node sees in the draw pass.
struct Seen {
    // The defaults double as a check that the probe ran: src starts at 0, which is GL_ZERO, while
    // every case expects GL_ONE.
    bool blend = false;
    GLint src = 0, dst = 0, srcAlpha = 0, dstAlpha = 0, equation = 0, equationAlpha = 0;
};

TEST_F(StateNodes, BlendModeActsOnlyUnderAMaterialThatAllowsIt) {
    struct Case {
        const char* name;
        int material; // -1 none, else allowBlending
        bool applied;
    };
    for (Case c :
         {Case{"no material", -1, false}, Case{"material 0", 0, false}, Case{"material 1", 1, true}}) {
        SCOPED_TRACE(c.name);
        auto& blend = parts.make<SceneBlendMode>();
        blend.srcColorFactor.setValue(GL_ONE);
        blend.srcAlphaFactor.setValue(GL_ZERO);
        blend.dstColorFactor.setValue(GL_ONE);
        blend.dstAlphaFactor.setValue(GL_DST_ALPHA);
        blend.colorEquation.setValue(GL_FUNC_REVERSE_SUBTRACT);
        blend.alphaEquation.setValue(GL_MAX);
        auto& probe = parts.make<Probe>();
        blend.addInput(&probe);
        Seen seen;
        probe.look = [&](SceneDrawContext& context) {
            if (context.pass != kDrawPass) return;
            seen.blend = glIsEnabled(GL_BLEND);
            seen.src = integer(GL_BLEND_SRC_RGB), seen.dst = integer(GL_BLEND_DST_RGB);
            seen.srcAlpha = integer(GL_BLEND_SRC_ALPHA), seen.dstAlpha = integer(GL_BLEND_DST_ALPHA);
            seen.equation = integer(GL_BLEND_EQUATION_RGB),
            seen.equationAlpha = integer(GL_BLEND_EQUATION_ALPHA);
        };
        // The tree is built from the bottom up: the probe under the blend node, that under the
        // material if the case has one, and the light on top. root is whatever is topmost so far.
        SceneOperator* root = &blend;
        if (c.material >= 0) {
            auto& material = parts.emissive(rgba(255, 255, 255));
            material.allowBlending.setValue(c.material);
            material.addInput(&blend);
            root = &material;
        }
        // A light in the scene, so that the unlit defaults do not turn blending on.
        auto& light = parts.pointLight();
        light.addInput(root);
        // The start state is chosen so that the outcomes can be told apart. The source factor is
        // GL_ONE either way, but the destination factor stays GL_ZERO if the node does nothing and
        // becomes GL_ONE if it acts.
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        SceneDrawContext context;
        drawScene(light, context);
        EXPECT_EQ(seen.blend, c.applied);
        if (c.applied) {
            EXPECT_EQ(seen.src, GL_ONE);
            EXPECT_EQ(seen.dst, GL_ONE);
            EXPECT_EQ(seen.srcAlpha, GL_ZERO);
            EXPECT_EQ(seen.dstAlpha, GL_DST_ALPHA);
            EXPECT_EQ(seen.equation, GL_FUNC_REVERSE_SUBTRACT);
            EXPECT_EQ(seen.equationAlpha, GL_MAX);
        } else {
            EXPECT_EQ(seen.src, GL_ONE);
            EXPECT_EQ(seen.dst, GL_ZERO);
        }
    }
}

TEST_F(StateNodes, DrawStyleFacesAndPolygonModes) {
    struct Case {
        int faces, mode;
        GLint front, back; // polygon modes
        bool cull;
        GLint culled;
    };
    // Faces 2 culls nothing and gives both sides the mode; faces 1 culls the front and gives the
    // mode to the back only; faces 0 culls the back. The last two rows use values out of range:
    // mode 7 leaves the fill mode alone, and faces 5 acts like 0, with lines on the front.
    const Case cases[] = {
        {2, 1, GL_LINE, GL_LINE, false, GL_BACK},
        {1, 0, GL_FILL, GL_POINT, true, GL_FRONT},
        {0, 7, GL_FILL, GL_FILL, true, GL_BACK},
        {5, 1, GL_LINE, GL_FILL, true, GL_BACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.faces << "/" << c.mode);
        auto& style = parts.make<DrawStyle>();
        style.faces.setValue(c.faces);
        style.polygonMode.setValue(c.mode);
        style.alphaTest.setValue(1);
        style.alphaFunction.setValue(GL_GREATER);
        style.alphaReference.setValue(0.25f);
        style.lineWidth.setValue(2);
        auto& probe = parts.make<Probe>();
        style.addInput(&probe);
        GLint modes[2] = {}, culled = 0;
        bool cull = false, alpha = false;
        GLfloat reference = 0, width = 0;
        probe.look = [&](SceneDrawContext& context) {
            if (context.pass != kDrawPass) return;
            glGetIntegerv(GL_POLYGON_MODE, modes);
            cull = glIsEnabled(GL_CULL_FACE);
            culled = integer(GL_CULL_FACE_MODE);
            alpha = glIsEnabled(GL_ALPHA_TEST);
            glGetFloatv(GL_ALPHA_TEST_REF, &reference);
            glGetFloatv(GL_LINE_WIDTH, &width);
        };
        SceneDrawContext context;
        drawScene(style, context);
        EXPECT_EQ(modes[0], c.front);
        EXPECT_EQ(modes[1], c.back);
        EXPECT_EQ(cull, c.cull);
        EXPECT_EQ(culled, c.culled);
        EXPECT_TRUE(alpha);
        EXPECT_EQ(reference, 0.25f);
        EXPECT_EQ(width, 2);
    }
}

TEST_F(StateNodes, ZBufferModesInTheDrawPassOnly) {
    struct Case {
        int mode;
        bool test;
        GLint mask;
    };
    for (Case c : {Case{0, true, GL_TRUE}, Case{1, true, GL_FALSE}, Case{2, false, GL_TRUE},
                   Case{7, false, GL_TRUE}}) {
        SCOPED_TRACE(c.mode);
        auto& z = parts.make<ZBuffer>();
        z.depthMode.setValue(c.mode);
        z.depthFunction.setValue(GL_LEQUAL);
        auto& probe = parts.make<Probe>();
        z.addInput(&probe);
        // The arrays are indexed by the pass number, so they need a slot for each of the three
        // passes. A slot whose pass never runs keeps its zeros.
        bool test[3] = {};
        GLint mask[3] = {}, func[3] = {};
        probe.look = [&](SceneDrawContext& context) {
            test[context.pass] = glIsEnabled(GL_DEPTH_TEST);
            mask[context.pass] = integer(GL_DEPTH_WRITEMASK);
            func[context.pass] = integer(GL_DEPTH_FUNC);
        };
        // With the test off beforehand, modes 0 and 1 only pass if the node turns it on itself.
        glDisable(GL_DEPTH_TEST); // mode 7 keeps what it finds
        SceneDrawContext context;
        drawScene(z, context);
        EXPECT_EQ(test[kDrawPass], c.test);
        EXPECT_EQ(mask[kDrawPass], c.mask);
        EXPECT_EQ(func[kDrawPass], GL_LEQUAL);
        EXPECT_EQ(func[kSetupPass], GL_LESS) << "nothing outside the draw pass";
        glEnable(GL_DEPTH_TEST);
    }
    // Without exactly one child it draws nothing.
    auto& lone = parts.make<ZBuffer>();
    // passes lists the passes in which a probe was drawn, so an empty list means that the node
    // never went down to its child at all.
    auto& a = parts.make<Probe>();
    auto& b = parts.make<Probe>();
    lone.addInput(&a);
    lone.addInput(&b);
    SceneDrawContext context;
    drawScene(lone, context);
    EXPECT_TRUE(a.passes.empty());
}

TEST_F(StateNodes, ClipPlanesTakeConsecutivePlanesInEveryPass) {
    auto& outer = parts.make<SceneClipPlane>();
    set3(outer.point, 0, 0, 0);
    outer.mode.setValue(1);
    auto& off = parts.make<SceneClipPlane>();
    off.mode.setValue(2);
    auto& inner = parts.make<SceneClipPlane>();
    set3(inner.point, 0, 0, 2);
    inner.mode.setValue(0);
    auto& probe = parts.make<Probe>();
    outer.addInput(&off);
    off.addInput(&inner);
    inner.addInput(&probe);
    GLdouble planes[3][2][4] = {};
    bool on[3][3] = {};
    probe.look = [&](SceneDrawContext& context) {
        // GL numbers its clip planes consecutively, so plane i is GL_CLIP_PLANE0 + i. The outer
        // node takes plane 0, the one with mode 2 none, and the inner one plane 1, which is why
        // the next free plane seen here is 2.
        for (int i = 0; i < 2; ++i)
            glGetClipPlane(GL_CLIP_PLANE0 + i, planes[context.pass][i]);
        for (int i = 0; i < 3; ++i)
            on[context.pass][i] = glIsEnabled(GL_CLIP_PLANE0 + i);
        EXPECT_EQ(context.nextClipPlane, GL_CLIP_PLANE2);
    };
    SceneDrawContext context;
    drawScene(outer, context);
    EXPECT_EQ(context.nextClipPlane, GL_CLIP_PLANE0);
    // For a tree without lights drawScene makes just these two passes, the same list that the
    // SetTexture test below expects.
    for (int32_t pass : {kSetupPass, kDrawPass}) {
        SCOPED_TRACE(pass);
        EXPECT_TRUE(on[pass][0]);
        EXPECT_TRUE(on[pass][1]);
        EXPECT_FALSE(on[pass][2]) << "mode 2 takes no plane";
        // Identity modelview: the planes arrive as given. Mode 1 keeps
        // z >= 0; mode 0 through (0, 0, 2) keeps z <= 2.
        const GLdouble first[4] = {0, 0, 1, 0}, second[4] = {0, 0, -1, 2};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(planes[pass][0][k], first[k], 1e-6);
            EXPECT_NEAR(planes[pass][1][k], second[k], 1e-6);
        }
    }
}

TEST_F(StateNodes, ClipPlanesPastTheLastGlPlaneClipNothing) {
    // Nested deeper than GL has planes: the inner ones draw unclipped, no
    // GL error, every plane given back.
    const GLint planes = integer(GL_MAX_CLIP_PLANES);
    auto& probe = parts.make<Probe>();
    int32_t deepest = 0;
    probe.look = [&](SceneDrawContext& context) { deepest = context.nextClipPlane; };
    SceneOperator* inner = &probe;
    // The chain grows outwards from the probe, so after the loop inner is the outermost node and
    // the root to draw. With 6 planes there are 8 nodes: the outer six use them up and the two
    // nearest the probe get none.
    for (int i = 0; i < planes + 2; ++i) {
        auto& clip = parts.make<SceneClipPlane>();
        clip.mode.setValue(1);
        clip.addInput(inner);
        inner = &clip;
    }
    const auto before = snapshotGlState();
    SceneDrawContext context;
    drawScene(*inner, context);
    // The counter stops one past the last plane instead of counting on for the nodes that got
    // none. If those moved it on or back by one anyway, this check or the next would fail.
    EXPECT_EQ(deepest, GL_CLIP_PLANE0 + planes);
    EXPECT_EQ(context.nextClipPlane, GL_CLIP_PLANE0);
    EXPECT_TRUE(sameGlState(before, snapshotGlState()));
    for (int i = 0; i < planes; ++i)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + i));
}

TEST_F(StateNodes, FogAndMaterialSetTheirStateForTheSubtree) {
    auto& fog = parts.make<Fog>();
    fog.mode.setValue(GL_LINEAR);
    // Colour bytes reach GL divided by 255, so the 51 here becomes 0.2, as does the material's
    // ambient red, and the 153 of its specular blue becomes 0.6.
    fog.color.setComponents(rgba(255, 0, 51, 255));
    fog.density.setValue(0.5f);
    fog.start.setValue(2);
    fog.end.setValue(8);
    auto& material = parts.make<Material>();
    material.ambient.setComponents(rgba(51, 0, 0, 255));
    material.diffuse.setComponents(rgba(0, 102, 0, 255));
    material.specular.setComponents(rgba(0, 0, 153, 255));
    material.emission.setComponents(rgba(255, 255, 255, 0));
    material.shininess.setValue(32);
    material.vertexColors.setValue(1);
    material.allowBlending.setValue(1);
    fog.addInput(&material);
    auto& probe = parts.make<Probe>();
    material.addInput(&probe);
    bool fogOn[3] = {}, colourMaterial = false, blendAllowed = false;
    GLint fogMode = 0, colourMaterialParameter = 0;
    GLfloat fogColour[4] = {}, start = 0, end = 0, ambient[4] = {}, diffuse[4] = {}, specular[4] = {},
            shininess = 0;
    probe.look = [&](SceneDrawContext& context) {
        fogOn[context.pass] = glIsEnabled(GL_FOG);
        if (context.pass != kDrawPass) return;
        fogMode = integer(GL_FOG_MODE);
        glGetFloatv(GL_FOG_COLOR, fogColour);
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        colourMaterial = glIsEnabled(GL_COLOR_MATERIAL);
        colourMaterialParameter = integer(GL_COLOR_MATERIAL_PARAMETER);
        blendAllowed = context.blendAllowed;
    };
    SceneDrawContext context;
    drawScene(fog, context);
    EXPECT_FALSE(fogOn[kSetupPass]);
    EXPECT_TRUE(fogOn[kDrawPass]);
    EXPECT_EQ(fogMode, GL_LINEAR);
    EXPECT_FLOAT_EQ(fogColour[2], 0.2f);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 8);
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    EXPECT_FLOAT_EQ(specular[2], 0.6f);
    EXPECT_EQ(shininess, 32);
    EXPECT_TRUE(colourMaterial);
    EXPECT_EQ(colourMaterialParameter, GL_DIFFUSE);
    EXPECT_TRUE(blendAllowed);
    // Fog without a child does nothing at all.
    auto& bare = parts.make<Fog>();
    bare.mode.setValue(GL_LINEAR);
    SceneDrawContext quiet;
    // The pass is set by hand because fog acts only in the draw pass. In the setup pass it would
    // stay off with or without a child, and the check below would prove nothing.
    quiet.pass = kDrawPass;
    bare.draw(quiet);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(StateNodes, SetTextureBindsItsUnitInTheDrawPassOnly) {
    RenderTarget source;
    source.destination.setValue(RenderTarget::kOffscreen);
    source.widthParam.setValue(4);
    source.heightParam.setValue(4);
    source.render();
    activeTarget().setCurrent(nullptr);
    struct Case {
        int unit;
        bool bound;
    };
    // Units 0 and 1 are the ones that can be bound; 2 and -1 are out of range on either side and
    // must leave the child untextured without stopping it from being drawn.
    for (Case c : {Case{1, true}, Case{0, true}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.unit);
        auto& texture = parts.make<SetTexture>();
        texture.unit.setValue(c.unit);
        texture.wrapS.setValue(GL_MIRRORED_REPEAT);
        texture.wrapT.setValue(GL_CLAMP_TO_EDGE);
        auto& probe = parts.make<Probe>();
        texture.addInput(&probe);
        texture.addInput(&source);
        GLint binding[3] = {}, wrapS = 0, activeUnit = 0;
        bool coords[3] = {}, enabled = false;
        // The two cases out of range look at unit 1. It was used by the first case, so a texture
        // left bound there would show up here as well.
        const int unit = c.unit == 0 ? 0 : 1;
        probe.look = [&](SceneDrawContext& context) {
            // GL reports the binding of the active unit only, so the probe has to switch units to
            // look. It remembers the active one first and puts it back below, so that the node
            // finds the unit it left active when its child returns.
            activeUnit = integer(GL_ACTIVE_TEXTURE);
            gl::glActiveTexture(GL_TEXTURE0 + unit);
            binding[context.pass] = integer(GL_TEXTURE_BINDING_2D);
            if (context.pass == kDrawPass) {
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
                enabled = glIsEnabled(GL_TEXTURE_2D);
            }
            gl::glActiveTexture(GLenum(activeUnit));
            coords[context.pass] = context.textureUnits[unit].coordsEnabled;
        };
        SceneDrawContext context;
        drawScene(texture, context);
        EXPECT_EQ(probe.passes, (std::vector<int32_t>{kSetupPass, kDrawPass})) << "the child is always drawn";
        EXPECT_EQ(binding[kSetupPass], 0);
        EXPECT_FALSE(coords[kSetupPass]);
        if (c.bound) {
            EXPECT_EQ(binding[kDrawPass], GLint(source.getTexture()));
            EXPECT_TRUE(coords[kDrawPass]);
            EXPECT_TRUE(enabled);
            EXPECT_EQ(wrapS, GL_MIRRORED_REPEAT);
            EXPECT_EQ(activeUnit, GL_TEXTURE0 + c.unit) << "the child draws with its unit active";
        } else {
            EXPECT_EQ(binding[kDrawPass], 0);
            EXPECT_FALSE(coords[kDrawPass]);
        }
    }
    // A source without a texture: the child is drawn untextured.
    RenderTarget empty;
    auto& texture = parts.make<SetTexture>();
    texture.unit.setValue(0);
    auto& probe = parts.make<Probe>();
    // This starts as true so that the false expected below can only come from the probe having run
    // and found no coordinates enabled.
    bool coords = true;
    probe.look = [&](SceneDrawContext& context) { coords = context.textureUnits[0].coordsEnabled; };
    texture.addInput(&probe);
    texture.addInput(&empty);
    SceneDrawContext context;
    drawScene(texture, context);
    EXPECT_EQ(probe.passes.size(), 2u);
    EXPECT_FALSE(coords);
    // Only the subtree counts as a child; the texture source is an input but not part of the scene
    // below the node.
    EXPECT_EQ(texture.getChildCount(), 1);
}

} // namespace
} // namespace lantern
