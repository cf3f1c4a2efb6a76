// Camera and lights on a real context: the frustum GL receives, the clear
// flags per pass, the camera store, and which GL lights the lights take.

#include "SceneGl.h"

#include "core/DemoContext.h"
#include "glsl/GlScopes.h"

namespace lantern {
namespace {

using testing::Probe;
using testing::rgba;
using testing::set2;
using testing::set3;

// Builds small scenes, draws them on a real GL context and checks the GL state and pixels that
// result. Most tests hang a Probe below the camera or light. Its look callback copies GL values
// into locals while the scene is being drawn, and the checks follow once drawScene has returned,
// when that state is gone. Tests that need one particular pass set it on the context and call draw
// themselves, so they also clean up the GL state or the active target themselves.
class CameraLights : public testing::SceneGl {
  protected:
    // A 16 x 16 destination filled with blue and depth 0.25.
    void prefilledCanvas(RenderTarget& canvas) {
        canvas.destination.setValue(RenderTarget::kOffscreen);
        canvas.widthParam.setValue(16);
        canvas.heightParam.setValue(16);
        // Makes the canvas the active target, so the clears below land in it. The caller must
        // unset it before the canvas dies.
        canvas.render();
        glClearColor(0, 0, 1, 1);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Clear depth is lasting GL state. Left at 0.25, a later depth clear could write the same
        // value as the prefill and prove nothing.
        glClearDepth(1);
    }
    static float depthAt(int x, int y) {
        // Depth lies in 0..1, so -1 cannot pass for a value that was read.
        float d = -1;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    }
};

TEST_F(CameraLights, FrustumReachesGlAsComputed) {
    struct Case {
        // Shift counts in unzoomed half-extents. In the second case zoom 2 halves the width to 0.5
        // and shift 1 moves the centre to 0.5, giving 0.25..0.75; vertically the height stays 1
        // and the centre is -0.5, giving -1..0.
        Vector2 zoom, shift;
        double left, right, bottom, top;
    };
    // fov 45, aspect 1, near 1: half-extents 0.5 (tan(45 x 3.1416/180) / 2).
    const Case cases[] = {
        {{1, 1}, {0, 0}, -0.5, 0.5, -0.5, 0.5},
        {{2, 1}, {1, -1}, 0.25, 0.75, -1, 0},
    };
    for (const Case& c : cases) {
        auto& camera = parts.camera({0, 0, 5}, {0, 0, 0}, 45, 1, 1, 100, 0);
        set2(camera.zoom, c.zoom.x, c.zoom.y);
        set2(camera.lensShift, c.shift.x, c.shift.y);
        auto& probe = parts.make<Probe>();
        camera.addInput(&probe);
        GLdouble p[16] = {};
        GLint localViewer = 0;
        // Captures this round's locals by reference, so it must not run after the round ends. Each
        // round makes its own camera and probe.
        probe.look = [&](SceneDrawContext& context) {
            if (context.pass != kDrawPass) return;
            glGetDoublev(GL_PROJECTION_MATRIX, p);
            glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
        };
        SceneDrawContext context;
        drawScene(camera, context);
        // glFrustum: p[0] = 2n / (r - l), p[8] = (r + l) / (r - l).
        const double width = 2 / p[0], height = 2 / p[5];
        // Solves p[8] for the centre (r + l) / 2. Second case: p[0] = 4 gives width 0.5, p[8] = 2
        // gives cx = 0.5, so left is 0.25.
        const double cx = p[8] * width / 2, cy = p[9] * height / 2;
        EXPECT_NEAR(cx - width / 2, c.left, 1e-5);
        EXPECT_NEAR(cx + width / 2, c.right, 1e-5);
        EXPECT_NEAR(cy - height / 2, c.bottom, 1e-5);
        EXPECT_NEAR(cy + height / 2, c.top, 1e-5);
        // glFrustum puts -2fn / (f - n) here, about -2.02.
        EXPECT_NEAR(p[14], -2.0 * 100 / 99, 1e-6) << "near 1, far 100";
        EXPECT_EQ(localViewer, 1);
    }
}

TEST_F(CameraLights, ClearFlagsClearOnlyInTheDrawPass) {
    struct Case {
        int flags;
        bool colour, depth;
    };
    // Bit 0 clears colour and bit 1 clears depth, so 3 clears both.
    for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        SCOPED_TRACE(c.flags);
        RenderTarget canvas;
        prefilledCanvas(canvas);
        auto& camera = parts.camera({0, 0, 5}, {0, 0, 0}, 45, 1, 1, 100, c.flags, rgba(255, 0, 0, 255));
        for (int32_t pass : {kSetupPass, kShadowPass}) {
            SceneDrawContext context;
            context.pass = pass;
            camera.draw(context);
        }
        EXPECT_EQ(pixel(3, 3), (testing::Rgba{0, 0, 255, 255})) << "nothing cleared before the draw pass";
        EXPECT_FLOAT_EQ(depthAt(3, 3), 0.25f);
        // No pass is set, so this relies on a new context starting in the draw pass.
        SceneDrawContext context;
        camera.draw(context);
        const testing::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
        EXPECT_EQ(pixel(3, 3), c.colour ? red : blue);
        EXPECT_FLOAT_EQ(depthAt(3, 3), c.depth ? 1.0f : 0.25f);
        // The canvas dies at the end of the round, and the active target must not keep pointing at
        // it.
        activeTarget().setCurrent(nullptr);
    }
}

TEST_F(CameraLights, CameraStoresViewProjectionEachFrameKeepingThePrevious) {
    auto& camera = parts.camera({0, 0, 5}, {0, 0, 0});
    auto& probe = parts.make<Probe>();
    camera.addInput(&probe);
    Matrix4 seenP, seenV;
    probe.look = [&](SceneDrawContext& context) {
        if (context.pass != kDrawPass) return;
        glGetFloatv(GL_PROJECTION_MATRIX, seenP.m);
        glGetFloatv(GL_MODELVIEW_MATRIX, seenV.m);
    };
    SceneDrawContext first;
    drawScene(camera, first);
    // Kept as a copy, to compare with after the second frame has replaced the current matrices.
    const CameraMatrices frame1 = demoContext().getCameraMatrices(&camera);
    EXPECT_EQ(demoContext().currentCamera(), &camera);
    // Compared without tolerance: the stored product must use the same float matrices in the same
    // order, projection times view.
    EXPECT_EQ(frame1.viewProjection, multiply(seenP, seenV));

    set3(camera.eye, 1, 2, 6);
    SceneDrawContext second;
    drawScene(camera, second);
    const CameraMatrices frame2 = demoContext().getCameraMatrices(&camera);
    // The probe ran again, so seenP and seenV now hold the second frame's matrices.
    EXPECT_EQ(frame2.viewProjection, multiply(seenP, seenV));
    EXPECT_FALSE(frame2.viewProjection == frame1.viewProjection);
    EXPECT_EQ(demoContext().getPreviousCameraMatrices(&camera).viewProjection, frame1.viewProjection);
    const Matrix4 round = multiply(frame2.inverse, frame2.viewProjection);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(round.m[i], Matrix4{}.m[i], 1e-4);
    // The context's inverse view is the camera's, for the shadow pass.
    Matrix4 view = seenV;
    // Inverts in place, hence the copy of seenV.
    rigidInverse(view);
    EXPECT_EQ(second.inverseView, view);

    // Without a child the camera sets and restores its matrices but
    // stores nothing.
    auto& lone = parts.camera({0, 0, 5}, {0, 0, 0});
    SceneDrawContext alone;
    drawScene(lone, alone);
    EXPECT_EQ(demoContext().currentCamera(), &camera);
}

TEST_F(CameraLights, PointLightsTakeConsecutiveGlLightsAtTheirOrigin) {
    auto& camera = parts.camera({0, 0, 5}, {0, 0, 0});
    auto& root = parts.make<Probe>();
    camera.addInput(&root);
    auto& first = parts.pointLight(rgba(255, 128, 0, 200));
    auto& second = parts.pointLight();
    set3(first.intensity, 0.5f, 2, 1);
    first.ambient.setComponents(rgba(255, 255, 255, 255));
    root.addInput(&first);
    root.addInput(&second);
    auto& inside = parts.make<Probe>();
    // The probe hangs below the second light only, yet must see both: the first light stays on
    // beyond its own subtree.
    second.addInput(&inside);
    // Each flag starts opposite to what is expected, so a probe that never runs fails the test.
    bool on0 = false, on1 = false, on2 = true;
    GLfloat position[4] = {}, ambient[4] = {}, diffuse[4] = {};
    inside.look = [&](SceneDrawContext& context) {
        if (context.pass != kDrawPass) return;
        on0 = glIsEnabled(GL_LIGHT0), on1 = glIsEnabled(GL_LIGHT1), on2 = glIsEnabled(GL_LIGHT2);
        // GL returns the position in eye space, as transformed when it was set.
        glGetLightfv(GL_LIGHT0, GL_POSITION, position);
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    };
    SceneDrawContext context;
    drawScene(camera, context);
    EXPECT_EQ(context.lightCount, 2);
    EXPECT_TRUE(on0);
    EXPECT_TRUE(on1);
    EXPECT_FALSE(on2);
    // At the node's origin, seen from the camera five units away.
    EXPECT_NEAR(position[2], -5, 1e-5);
    EXPECT_EQ(position[3], 1);
    // Intensity x scales ambient, y diffuse; alpha is not scaled.
    EXPECT_FLOAT_EQ(ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    EXPECT_FLOAT_EQ(diffuse[0], 2.0f);
    // About 1.004, so this also shows that the scaled colour is not clamped to 1.
    EXPECT_FLOAT_EQ(diffuse[1], 128 / 255.0f * 2);
    EXPECT_FLOAT_EQ(diffuse[3], 200 / 255.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0)) << "the lights go with the scene";
}

TEST_F(CameraLights, ADisabledLightCountsButTakesNoGlLight) {
    auto& off = parts.pointLight(rgba(255, 255, 255), false);
    auto& inside = parts.make<Probe>();
    off.addInput(&inside);
    bool lighting = false, light0 = true;
    inside.look = [&](SceneDrawContext& context) {
        if (context.pass != kDrawPass) return;
        // With no light registered, the scene defaults would have turned lighting on.
        lighting = glIsEnabled(GL_LIGHTING);
        light0 = glIsEnabled(GL_LIGHT0);
    };
    SceneDrawContext context;
    drawScene(off, context);
    EXPECT_EQ(context.lightCount, 1);
    EXPECT_FALSE(light0);
    // A registered light, even a disabled one, means no unlit defaults.
    EXPECT_FALSE(lighting);
}

TEST_F(CameraLights, SpotLightAimsAlongItsZAxis) {
    auto& spot = parts.spotLight(25, false);
    spot.spotExponent.setValue(3);
    // draw is called without drawScene, so this scope restores the light state. It does not cover
    // the matrix stack, hence the push and pop.
    AttribScope scene(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // With an identity view, the direction GL returns can be read as a world direction.
    glLoadIdentity();
    glRotatef(90, 0, 1, 0); // +z turns to +x
    SceneDrawContext context;
    context.pass = kSetupPass;
    spot.draw(context);
    glPopMatrix();
    GLfloat direction[3] = {}, cutoff = 0, exponent = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &exponent);
    // Turning (0, 0, 1) by 90 degrees about y gives (sin 90, 0, cos 90) = (1, 0, 0).
    EXPECT_NEAR(direction[0], 1, 1e-6);
    EXPECT_NEAR(direction[2], 0, 1e-6);
    EXPECT_EQ(cutoff, 25);
    EXPECT_EQ(exponent, 3);
    EXPECT_EQ(context.lights[0].glLight, GL_LIGHT0);
    EXPECT_FALSE(context.lights[0].castsShadow);
    // The target is made with the light, shadow or not; the shadow pass
    // alone looks at castsShadow.
    ASSERT_NE(spot.shadowTarget(), nullptr);
    EXPECT_EQ(spot.shadowTarget()->getRenderTarget()->width, 64);
}

} // namespace
} // namespace lantern
