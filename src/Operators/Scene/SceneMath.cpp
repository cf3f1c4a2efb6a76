/*
 * Turns camera, light and clip plane settings into frustum bounds, matrices and plane equations.
 * The view and projection builders work in doubles and fill column-major arrays, so element 4 *
 * column + row holds each entry. A shadow pass takes its view from lightViewFromEye through
 * lookAtMatrix and its projection from shadowProjection. The functions keep no state and make no
 * GL calls.
 */
#include "Operators/Scene/SceneMath.h"

#include <cmath>
#include <numbers>

namespace lantern {

namespace {

struct Vec3d {
    double x, y, z;
};
Vec3d sub(Vec3d a, Vec3d b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3d crossd(Vec3d a, Vec3d b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3d normalized(Vec3d v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of as NaNs. In lookAtMatrix this happens when eye
    // equals centre or up is parallel to the view, and the matching rows are then zero.
    if (length == 0.0) return v;
    return {v.x / length, v.y / length, v.z / length};
}
Vec3d widen(Vector3 v) {
    return {v.x, v.y, v.z};
}

} // namespace

double demoRadians(double degrees) {
    return degrees * static_cast<double>(3.1416f) / 180.0;
}

FrustumBounds cameraFrustum(float fovDegrees, float aspect, Vector2 zoom, Vector2 shift, float nearPlane,
                            float farPlane) {
    const double t = std::tan(demoRadians(fovDegrees));
    const double halfHeight = nearPlane * t / 2.0;
    const double halfWidth = double(aspect) * nearPlane * t / 2.0;
    // The shift is measured in half-extents before zoom. With t = 1, near 1, aspect 2, zoom.x 2
    // and shift.x 0.5, halfWidth is 1, cx 0.5 and ex 0.5, so left is 0 and right is 1. Both zoom
    // parts must be non-zero.
    const double cx = shift.x * halfWidth, cy = shift.y * halfHeight;
    const double ex = halfWidth / zoom.x, ey = halfHeight / zoom.y;
    return {cx - ex, cx + ex, cy - ey, cy + ey, nearPlane, farPlane};
}

Vector3 cameraUp(Vector3 eye, Vector3 target, float roll) {
    Vector3 d = target - eye;
    d.normalize();
    return rotateAboutAxis({0, 1, 0}, d, roll);
}

Matrix4d lookAtMatrix(Vector3 eye, Vector3 centre, Vector3 up) {
    const Vec3d e = widen(eye);
    const Vec3d f = normalized(sub(widen(centre), e));
    const Vec3d s = normalized(crossd(f, widen(up)));
    // Needs no normalizing, because s and f are perpendicular unit vectors.
    const Vec3d u = crossd(s, f);
    // Rows s, u, -f; then the eye moved to the origin.
    Matrix4d m{};
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
    // The translation is minus the eye's dot product with each row; m[14] is positive because its
    // row is already -f.
    m[12] = -(s.x * e.x + s.y * e.y + s.z * e.z);
    m[13] = -(u.x * e.x + u.y * e.y + u.z * e.z);
    m[14] = f.x * e.x + f.y * e.y + f.z * e.z;
    m[15] = 1.0;
    return m;
}

Matrix4d perspectiveMatrix(double fovyDegrees, double aspect, double nearPlane, double farPlane) {
    const double radians = fovyDegrees / 2.0 * std::numbers::pi / 180.0;
    const double cotangent = std::cos(radians) / std::sin(radians);
    const double depth = farPlane - nearPlane;
    Matrix4d m{};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(farPlane + nearPlane) / depth;
    // Puts -z into the clip-space w, so the later divide shrinks things with distance.
    m[11] = -1.0;
    m[14] = -2.0 * nearPlane * farPlane / depth;
    return m;
}

CameraMatrices cameraStoreMatrices(const Matrix4& projection, const Matrix4& view) {
    Matrix4 inverseView = view;
    rigidInverse(inverseView);
    Matrix4 inverseProjection = projection;
    perspectiveInverse(inverseProjection);
    // The inverse of a product reverses its order: projection is undone first, then view.
    return {multiply(projection, view), multiply(inverseView, inverseProjection)};
}

LightView lightViewFromEye(const Matrix4& inverseView, Vector4 eyePosition, Vector3 eyeDirection) {
    // The position goes through the full matrix, while the direction below uses only the 3x3 part,
    // so the camera's translation does not bend it.
    const Vector4 world = transformVector4(inverseView, eyePosition);
    Vector3 direction;
    direction.x = inverseView.at(0, 0) * eyeDirection.x + inverseView.at(0, 1) * eyeDirection.y +
                  inverseView.at(0, 2) * eyeDirection.z;
    direction.y = inverseView.at(1, 0) * eyeDirection.x + inverseView.at(1, 1) * eyeDirection.y +
                  inverseView.at(1, 2) * eyeDirection.z;
    direction.z = inverseView.at(2, 0) * eyeDirection.x + inverseView.at(2, 1) * eyeDirection.y +
                  inverseView.at(2, 2) * eyeDirection.z;
    LightView view;
    view.eye = {world.x, world.y, world.z};
    view.centre = view.eye + direction;
    return view;
}

Matrix4d shadowProjection(float cutoffDegrees) {
    return perspectiveMatrix(2.0 * cutoffDegrees, 1.0, 0.1, 1000.0);
}

std::array<double, 4> clipPlaneEquation(Vector3 point, Vector3 angles, int32_t mode) {
    const Matrix4 r = rotationFromEuler({-angles.x, -angles.y, -angles.z});
    const float s = mode == 1 ? 1.0f : -1.0f;
    const Vector3 n = transformPoint(r, {0, 0, s});
    // For point (0, 0, 2), zero angles and mode 1, n is (0, 0, 1) and D is -2, which keeps z >= 2.
    return {n.x, n.y, n.z, -static_cast<double>(dot(point, n))};
}

Matrix4 toMatrix4(const Matrix4d& m) {
    Matrix4 out;
    for (int i = 0; i < 16; ++i)
        out.m[i] = static_cast<float>(m[i]);
    return out;
}

} // namespace lantern
