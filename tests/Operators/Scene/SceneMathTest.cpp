// Camera, light and clip-plane arithmetic without GL.

#include <gtest/gtest.h>

#include <cmath>

#include "Operators/Scene/SceneMath.h"

namespace lantern {
namespace {

struct FrustumCase {
    float fov, aspect;
    Vector2 zoom, shift;
    float nearPlane;
    double left, right, bottom, top;
};

TEST(SceneMath, CameraFrustumNumbers) {
    // tan(45 x 3.1416 / 180) is 1.0000073: the half-extents are near x t / 2.
    const double t45 = std::tan(45.0 * double(3.1416f) / 180.0);
    const FrustumCase cases[] = {
        {45, 1, {1, 1}, {0, 0}, 1, -0.5, 0.5, -0.5, 0.5},
        // The aspect ratio widens x only; near scales both.
        {45, 2, {1, 1}, {0, 0}, 2, -2, 2, -1, 1},
        // Zoom divides the extents; the shift moves the centre by whole
        // half-extents (before zoom).
        {45, 1, {2, 4}, {0, 0}, 1, -0.25, 0.25, -0.125, 0.125},
        {45, 1, {1, 1}, {1, -0.5f}, 1, 0, 1, -0.75, 0.25},
    };
    for (const FrustumCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << " " << c.zoom.x << " " << c.shift.x);
        const FrustumBounds f = cameraFrustum(c.fov, c.aspect, c.zoom, c.shift, c.nearPlane, 50);
        EXPECT_NEAR(f.left, c.left * t45, 1e-5);
        EXPECT_NEAR(f.right, c.right * t45, 1e-5);
        EXPECT_NEAR(f.bottom, c.bottom * t45, 1e-5);
        EXPECT_NEAR(f.top, c.top * t45, 1e-5);
        EXPECT_EQ(f.nearPlane, c.nearPlane);
        EXPECT_EQ(f.farPlane, 50);
    }
    // The whole angle goes into the tangent: 30 degrees gives tan(30), not tan(15).
    const FrustumBounds f = cameraFrustum(30, 1, {1, 1}, {0, 0}, 2, 10);
    EXPECT_NEAR(f.top, std::tan(30.0 * double(3.1416f) / 180.0), 1e-6);
}

TEST(SceneMath, LookAtMovesTheEyeToTheOriginLookingDownMinusZ) {
    const Matrix4 v = toMatrix4(lookAtMatrix({1, 2, 5}, {1, 2, 0}, {0, 1, 0}));
    EXPECT_EQ(transformPoint(v, {1, 2, 5}), (Vector3{0, 0, 0}));
    const Vector3 target = transformPoint(v, {1, 2, 0});
    EXPECT_NEAR(target.z, -5, 1e-6);
    // Up stays up.
    const Vector3 above = transformPoint(v, {1, 3, 5});
    EXPECT_NEAR(above.y, 1, 1e-6);

    // Rolled a quarter turn about the viewing direction (-z), up becomes +x.
    const Vector3 up = cameraUp({0, 0, 5}, {0, 0, 0}, float(M_PI / 2));
    EXPECT_NEAR(up.x, 1, 1e-6);
    EXPECT_NEAR(up.y, 0, 1e-6);
}

TEST(SceneMath, CameraStoreHoldsViewProjectionAndItsInverse) {
    const Matrix4 p = toMatrix4(perspectiveMatrix(60, 1.5, 0.5, 80));
    const Matrix4 v = toMatrix4(lookAtMatrix({3, 1, 4}, {0, 0, 0}, {0, 1, 0}));
    const CameraMatrices m = cameraStoreMatrices(p, v);
    EXPECT_EQ(m.viewProjection, multiply(p, v));
    const Matrix4 round = multiply(m.inverse, m.viewProjection);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(round.m[i], Matrix4{}.m[i], 1e-4) << i;
}

TEST(SceneMath, LightViewComesBackToWorldThroughTheInverseView) {
    // Camera at (0, 0, 10) looking at the origin; a light at world (2, 3, 4)
    // aiming down -y is at eye (2, 3, -6) aiming down -y in eye space too.
    Matrix4 inverseView = toMatrix4(lookAtMatrix({0, 0, 10}, {0, 0, 0}, {0, 1, 0}));
    rigidInverse(inverseView);
    const LightView l = lightViewFromEye(inverseView, {2, 3, -6, 1}, {0, -1, 0});
    EXPECT_NEAR(l.eye.x, 2, 1e-5);
    EXPECT_NEAR(l.eye.y, 3, 1e-5);
    EXPECT_NEAR(l.eye.z, 4, 1e-5);
    EXPECT_NEAR(l.centre.y, 2, 1e-5);
    EXPECT_EQ(l.up, (Vector3{0, 1, 0}));

    // The shadow projection is square, twice the cut-off wide.
    const Matrix4d s = shadowProjection(45);
    EXPECT_NEAR(s[0], 1.0, 1e-12);
    EXPECT_NEAR(s[5], 1.0, 1e-12);
    EXPECT_NEAR(s[14], -2.0 * 0.1 * 1000 / (1000 - 0.1), 1e-9);
}

TEST(SceneMath, ClipPlaneEquations) {
    struct Case {
        Vector3 point, angles;
        int mode;
        std::array<double, 4> plane;
    };
    const float half = float(M_PI / 2);
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1, {0, 0, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}, 0, {0, 0, -1, 0}},
        {{0, 0, 2}, {0, 0, 0}, 1, {0, 0, 1, -2}},
        // The angles are negated: +90 degrees about x turns +z to +y.
        {{0, 3, 0}, {half, 0, 0}, 1, {0, 1, 0, -3}},
    };
    for (const Case& c : cases) {
        const auto p = clipPlaneEquation(c.point, c.angles, c.mode);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p[i], c.plane[i], 1e-6) << i << " mode " << c.mode;
    }
}

} // namespace
} // namespace lantern
