#pragma once
// The arithmetic of cameras, lights and clip planes, apart from GL so that
// it can be checked without a context. Matrices that go to GL are built in
// double precision, as the fixed-function utility calls build them.

#include <array>
#include <cstdint>

#include "core/DemoContext.h"
#include "math/Matrix4.h"
#include "math/Vector.h"

namespace lantern {

// Column-major like Matrix4, for glMultMatrixd.
using Matrix4d = std::array<double, 16>;

// Degrees to radians with the demo's pi, the float 3.1416.
double demoRadians(double degrees);

// The six numbers of glFrustum.
struct FrustumBounds {
    double left = 0, right = 0, bottom = 0, top = 0, nearPlane = 0, farPlane = 0;
};

// The camera's frustum. The whole field-of-view angle goes into the
// tangent (t = tan(fov)); half of near x t is the half height, times the
// aspect ratio the half width. Zoom divides the half-extents; the lens
// shift moves the centre in units of them.
FrustumBounds cameraFrustum(float fovDegrees, float aspect, Vector2 zoom, Vector2 shift, float nearPlane,
                            float farPlane);

// The camera's up vector: (0, 1, 0) turned by roll radians about the
// viewing direction from eye to target.
Vector3 cameraUp(Vector3 eye, Vector3 target, float roll);

// The view matrix that looks from eye towards centre with up roughly up
// (right = forward x up, the classic utility look-at).
Matrix4d lookAtMatrix(Vector3 eye, Vector3 centre, Vector3 up);

// A symmetric perspective projection with a vertical field of view in
// degrees (true pi here, as the classic utility converts).
Matrix4d perspectiveMatrix(double fovyDegrees, double aspect, double nearPlane, double farPlane);

// What the camera stores for the frame: P x V and its inverse, taken as
// rigidInverse(V) x perspectiveInverse(P) (lens shift ignored).
CameraMatrices cameraStoreMatrices(const Matrix4& projection, const Matrix4& view);

// Where a light looks from and to in world space, from its eye-space
// position and spot direction read back from GL and the camera's inverse
// view: centre = position + direction, up (0, 1, 0).
struct LightView {
    Vector3 eye;
    Vector3 centre;
    Vector3 up{0, 1, 0};
};
LightView lightViewFromEye(const Matrix4& inverseView, Vector4 eyePosition, Vector3 eyeDirection);

// The shadow pass's projection: a square frustum twice the cut-off wide,
// near 0.1 and far 1000.
Matrix4d shadowProjection(float cutoffDegrees);

// Clip plane through point, its normal the +z axis (mode 1) or -z axis
// (any other mode) turned by the negated Euler angles; (A, B, C, D) with
// D = -point . normal. GL keeps the side where A x + B y + C z + D >= 0.
std::array<double, 4> clipPlaneEquation(Vector3 point, Vector3 angles, int32_t mode);

Matrix4 toMatrix4(const Matrix4d& m);

} // namespace lantern
