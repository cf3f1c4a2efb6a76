// The scene base on a real context: the three passes, the defaults of an
// unlit scene, light registration, the shadow pass and what it gives back,
// and the walk over a scene tree.

#include "SceneGl.h"

#include "glsl/GlScopes.h"

namespace lantern {
namespace {

using testing::FixedMesh;
using testing::Probe;
using testing::rgba;
using testing::sameGlState;
using testing::snapshotGlState;

class SceneBase : public testing::SceneGl {};

TEST_F(SceneBase, UnlitSceneGetsEmissionLightingAndBlendingAfterTheSetupPass) {
    auto& probe = parts.make<Probe>();
    GLfloat emission[4] = {};
    bool lighting = false, blend = false;
    GLint src = 0, dst = 0, srcAlpha = 0, dstAlpha = 0;
    probe.look = [&](SceneDrawContext& context) {
        if (context.pass != kDrawPass) return;
        glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
        lighting = glIsEnabled(GL_LIGHTING);
        blend = glIsEnabled(GL_BLEND);
        src = integer(GL_BLEND_SRC_RGB), dst = integer(GL_BLEND_DST_RGB);
        srcAlpha = integer(GL_BLEND_SRC_ALPHA), dstAlpha = integer(GL_BLEND_DST_ALPHA);
    };
    const auto before = snapshotGlState();
    SceneDrawContext context;
    drawScene(probe, context);
    EXPECT_TRUE(sameGlState(before, snapshotGlState()));

    // No light: the shadow pass draws nothing.
    EXPECT_EQ(probe.passes, (std::vector<int32_t>{kSetupPass, kDrawPass}));
    EXPECT_EQ(context.lightCount, 0);
    for (float e : emission)
        EXPECT_EQ(e, 1.0f);
    EXPECT_TRUE(lighting);
    EXPECT_TRUE(blend);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(srcAlpha, GL_SRC_ALPHA);
    EXPECT_EQ(dstAlpha, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(SceneBase, SceneToRenderNeedsExactlyOneSceneInput) {
    auto& a = parts.make<Probe>();
    auto& b = parts.make<Probe>();
    SceneToRender none;
    none.render();
    SceneToRender two;
    two.addInput(&a);
    two.addInput(&b);
    two.render();
    EXPECT_TRUE(a.passes.empty());
    EXPECT_TRUE(b.passes.empty());
    SceneToRender one;
    one.addInput(&a);
    one.render();
    EXPECT_EQ(a.passes, (std::vector<int32_t>{kSetupPass, kDrawPass}));
    EXPECT_EQ(one.getDepthTexture(), 0u);
    a.dependents.clear();
    b.dependents.clear();
}

TEST_F(SceneBase, SizeIsTheDestinationsSize) {
    RenderTarget canvas;
    canvas.destination.setValue(RenderTarget::kOffscreen);
    canvas.widthParam.setValue(40);
    canvas.heightParam.setValue(24);
    SceneToRender toRender;
    EXPECT_EQ(toRender.getSize(), (Vector2Int{0, 0}));
    canvas.render();
    EXPECT_EQ(toRender.getSize(), (Vector2Int{40, 24}));
    activeTarget().setCurrent(nullptr);
}

// A scene with lights below a probe root, drawn pass by pass by hand.
class ShadowPass : public testing::SceneGl {
  protected:
    // Camera above the origin looking down; lights hang at (x, 0, 4) looking
    // down -z onto a quad at z = 0. Returns the root.
    Camera& sceneWith(std::vector<LightOperator*> lights) {
        auto& camera = parts.camera({0, 0, 10}, {0, 0, 0});
        auto& root = parts.make<Probe>();
        camera.addInput(&root);
        for (LightOperator* light : lights) {
            FixedMesh* mesh = nullptr;
            auto& quad = parts.meshNode(mesh);
            mesh->set(0, 0, 0, 1, testing::quadVertices(0, 0, 2));
            auto& transform = parts.make<Probe>();
            // Lights sit at z = 4 with their +z axis turned to -z; the quad
            // below them is moved back to z = 0.
            transform.transform = [] {
                glTranslatef(0, 0, 4);
                glRotatef(180, 1, 0, 0);
            };
            auto& back = parts.make<Probe>();
            back.transform = [] {
                glRotatef(180, 1, 0, 0);
                glTranslatef(0, 0, -4);
            };
            root.addInput(&transform);
            transform.addInput(light);
            light->addInput(&back);
            back.addInput(&quad);
        }
        return camera;
    }
};

TEST_F(ShadowPass, TwoShadowSpotsEachRenderDepthAndGiveEverythingBack) {
    auto& first = parts.spotLight(30, true, 32);
    auto& second = parts.spotLight(30, true, 48);
    Camera& root = sceneWith({&first, &second});

    RenderTarget canvas;
    canvas.destination.setValue(RenderTarget::kOffscreen);
    canvas.widthParam.setValue(64);
    canvas.heightParam.setValue(64);
    canvas.render();
    glMatrixMode(GL_TEXTURE); // not the default, so that a reset would show
    glViewport(3, 5, 50, 40);

    AttribScope scene(GL_ALL_ATTRIB_BITS);
    SceneDrawContext context;
    context.pass = kSetupPass;
    root.draw(context);
    ASSERT_EQ(context.lightCount, 2);
    ASSERT_NE(first.shadowTarget(), nullptr);
    ASSERT_NE(second.shadowTarget(), nullptr);
    EXPECT_EQ(context.lights[0].shadowTarget, first.shadowTarget());
    EXPECT_EQ(context.lights[1].shadowMapSize, 48);

    context.pass = kShadowPass;
    const Matrix4 inverseView = context.inverseView;
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto before = snapshotGlState();
        root.drawShadowMap(context, i);
        EXPECT_TRUE(sameGlState(before, snapshotGlState()));
        EXPECT_EQ(context.inverseView, inverseView);
        EXPECT_FALSE(context.lights[i].lightMatrix == Matrix4{}) << "the light matrix is written";
    }
    EXPECT_EQ(activeTarget().current(), &canvas);

    // Each map saw the quad: depth below the far value in its middle, the
    // far value in its corner (outside the quad's shadow).
    for (SceneSpotLight* light : {&first, &second}) {
        const int size = light->shadowMapSize.getValue();
        RenderTarget& target = *light->shadowTarget();
        ASSERT_NE(target.getDepthTexture(), 0u);
        std::vector<float> depth(size_t(size) * size);
        glBindTexture(GL_TEXTURE_2D, target.getDepthTexture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_LT(depth[size_t(size / 2) * size + size / 2], 1.0f);
        EXPECT_EQ(depth[0], 1.0f);
    }
    activeTarget().setCurrent(nullptr);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(ShadowPass, PointLightBeforeSpotKeepsAShadowlessRecord) {
    auto& point = parts.pointLight();
    auto& spot = parts.spotLight(30, true);
    Camera& root = sceneWith({&point, &spot});
    auto& inPass1 = parts.make<Probe>();
    spot.inputs[0]->addInput(&inPass1); // beside the quad under the spot light

    AttribScope scene(GL_ALL_ATTRIB_BITS);
    SceneDrawContext context;
    context.pass = kSetupPass;
    root.draw(context);
    ASSERT_EQ(context.lightCount, 2);
    EXPECT_FALSE(context.lights[0].castsShadow);
    EXPECT_EQ(context.lights[0].shadowTarget, nullptr);
    EXPECT_TRUE(context.lights[1].castsShadow);

    context.pass = kShadowPass;
    inPass1.passes.clear();
    root.drawShadowMap(context, 0);
    EXPECT_TRUE(inPass1.passes.empty()) << "index 0 is the point light: no shadow pass";
    root.drawShadowMap(context, 1);
    EXPECT_EQ(inPass1.passes, (std::vector<int32_t>{kShadowPass}));
}

TEST_F(ShadowPass, ADisabledLightBeforeASpotDoesNotCostTheSpotItsShadow) {
    // The disabled light counts (record 0) but takes no GL light, so the
    // spot light holds GL_LIGHT0 under record 1.
    auto& off = parts.pointLight(rgba(255, 255, 255), false);
    auto& spot = parts.spotLight(30, true);
    Camera& root = sceneWith({&off, &spot});
    auto& inPass1 = parts.make<Probe>();
    spot.inputs[0]->addInput(&inPass1);

    AttribScope scene(GL_ALL_ATTRIB_BITS);
    SceneDrawContext context;
    context.pass = kSetupPass;
    root.draw(context);
    ASSERT_EQ(context.lightCount, 2);
    EXPECT_EQ(context.lights[1].glLight, GL_LIGHT0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    context.pass = kShadowPass;
    inPass1.passes.clear();
    root.drawShadowMap(context, 1);
    EXPECT_EQ(inPass1.passes, (std::vector<int32_t>{kShadowPass}));
}

TEST_F(ShadowPass, TheFullProtocolDrawsTheShadowPassBetweenSetupAndImage) {
    auto& spot = parts.spotLight(30, true);
    Camera& root = sceneWith({&spot});
    auto& seen = parts.make<Probe>();
    spot.inputs[0]->addInput(&seen);
    bool lightingInShadowPass = true, offsetInShadowPass = false, lightingInImage = false;
    GLint depthFunctionInImage = 0;
    GLfloat offsetFactor = 0;
    seen.look = [&](SceneDrawContext& context) {
        if (context.pass == kDrawPass) {
            lightingInImage = glIsEnabled(GL_LIGHTING);
            depthFunctionInImage = integer(GL_DEPTH_FUNC);
        }
        if (context.pass != kShadowPass) return;
        lightingInShadowPass = glIsEnabled(GL_LIGHTING);
        offsetInShadowPass = glIsEnabled(GL_POLYGON_OFFSET_FILL);
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offsetFactor);
    };
    spot.polygonOffsetFactor.setValue(2.5f);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        seen.passes.clear();
        SceneDrawContext context;
        const auto before = snapshotGlState();
        drawScene(root, context);
        EXPECT_TRUE(sameGlState(before, snapshotGlState()));
        EXPECT_EQ(seen.passes, (std::vector<int32_t>{kSetupPass, kShadowPass, kDrawPass}));
        EXPECT_FALSE(lightingInShadowPass);
        EXPECT_TRUE(offsetInShadowPass);
        EXPECT_EQ(offsetFactor, 2.5f) << "the light's offset, every frame";
        // The frame that makes the shadow target is lit like every other:
        // the shadow state stays in the shadow pass.
        EXPECT_TRUE(lightingInImage);
        EXPECT_EQ(depthFunctionInImage, GL_LESS);
    }
}

TEST_F(ShadowPass, ShadowTargetIsMadeOnceAndRemadeWhenItsSettingsChange) {
    auto& spot = parts.spotLight(30, true, 32);
    Camera& root = sceneWith({&spot});
    SceneDrawContext context;
    drawScene(root, context);
    RenderTarget* made = spot.shadowTarget();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getRenderTarget()->width, 32);
    // The target neither draws nor reads colour.
    const GLuint framebuffer = made->getRenderTarget()->framebuffer;
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    EXPECT_EQ(integer(GL_DRAW_BUFFER), GL_NONE);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_NONE);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    spot.spotCutoff.setValue(20);
    SceneDrawContext again;
    drawScene(root, again);
    EXPECT_EQ(spot.shadowTarget(), made) << "a change elsewhere keeps the target";

    spot.shadowMapSize.setValue(16);
    SceneDrawContext resized;
    drawScene(root, resized);
    ASSERT_NE(spot.shadowTarget(), nullptr);
    EXPECT_EQ(spot.shadowTarget()->getRenderTarget()->width, 16);
    // The old framebuffer went back to the pool drawing colour again, so
    // the next colour target that borrows it draws.
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    EXPECT_EQ(integer(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0_EXT);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    // A size GL cannot make gives no target and no shadow pass.
    spot.shadowMapSize.setValue(0);
    SceneDrawContext none;
    drawScene(root, none);
    EXPECT_EQ(spot.shadowTarget(), nullptr);
    EXPECT_EQ(none.lights[0].shadowTarget, nullptr);
}

// After each shadow map the destination is drawn again: a target is
// cleared by its own flags, the window is only bound again.
TEST_F(ShadowPass, TheShadowPassDrawsTheTargetAgainAndOnlyRebindsTheWindow) {
    auto& spot = parts.spotLight(30, true);
    Camera& root = sceneWith({&spot});
    root.clearFlags.setValue(0); // the camera keeps what is there
    RenderTarget canvas;
    canvas.destination.setValue(RenderTarget::kOffscreen);
    canvas.widthParam.setValue(64);
    canvas.heightParam.setValue(64);
    canvas.clearFlags.setValue(3);
    canvas.clearColor.setComponents(rgba(0, 0, 255));
    for (bool toTarget : {true, false}) {
        SCOPED_TRACE(toTarget ? "target" : "window");
        if (toTarget) canvas.render();
        // An earlier clip's drawing: green over what was there.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The quad sits in the middle; the corners show the clear.
        SceneDrawContext context;
        drawScene(root, context);
        EXPECT_EQ(activeTarget().current(), toTarget ? &canvas : nullptr);
        EXPECT_EQ(pixel(1, 1), toTarget ? (testing::Rgba{0, 0, 255, 255}) : (testing::Rgba{0, 255, 0, 255}));
        activeTarget().setCurrent(nullptr);
        activeTarget().rebind();
    }
}

TEST_F(SceneBase, LightsPastTheEighthRegisterNothing) {
    auto& root = parts.make<Probe>();
    for (int i = 0; i < 9; ++i)
        root.addInput(&parts.pointLight());
    AttribScope scene(GL_ALL_ATTRIB_BITS);
    SceneDrawContext context;
    context.pass = kSetupPass;
    root.draw(context);
    EXPECT_EQ(context.lightCount, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i));
    // Through the whole protocol as well: nothing reads past the records.
    SceneDrawContext full;
    drawScene(root, full);
    EXPECT_EQ(full.lightCount, 8);
}

TEST_F(SceneBase, WalkVisitsDepthFirstAndSkipsInputsThatAreNotScenes) {
    FixedMesh* mesh = nullptr;
    auto& leaf = parts.meshNode(mesh);
    std::vector<std::string> order;
    auto enter = [&](SceneOperator& n) { order.push_back("+" + std::to_string(n.typeId())); };
    auto leave = [&](SceneOperator& n) { order.push_back("-" + std::to_string(n.typeId())); };
    walkScene(leaf, enter, leave);
    EXPECT_EQ(order, (std::vector<std::string>{"+38", "-38"})) << "the mesh input is not a child";

    // Camera -> SetTexture(Material, texture) ; Material -> mesh leaf.
    auto& camera = parts.camera({0, 0, 5}, {0, 0, 0});
    auto& texture = parts.make<SetTexture>();
    auto& material = parts.emissive(rgba(255, 0, 0));
    RenderTarget source;
    camera.addInput(&texture);
    texture.addInput(&material);
    texture.addInput(&source);
    material.addInput(&leaf);
    order.clear();
    walkScene(camera, enter, leave);
    EXPECT_EQ(order, (std::vector<std::string>{"+32", "+36", "+34", "+38", "-38", "-34", "-36", "-32"}));
    source.dependents.clear();
}

} // namespace
} // namespace lantern
