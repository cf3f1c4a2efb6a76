#include "Operators/Mesh/MeshMath.h"
#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Spline/SplineOperator.h"
#include "math/Scalar.h"

namespace lantern {

namespace {

Matrix4 fromColumns(Vector3 c0, Vector3 c1, Vector3 c2, Vector3 translation) {
    Matrix4 m;
    const Vector3 cols[4] = {c0, c1, c2, translation};
    for (int c = 0; c < 4; ++c) {
        m.at(0, c) = cols[c].x;
        m.at(1, c) = cols[c].y;
        m.at(2, c) = cols[c].z;
    }
    return m;
}

} // namespace

void MeshWireDeform::build() {
    const int32_t count = inputs.size();
    MeshOperator* in = count == 2 || count == 3 ? meshInput(0) : nullptr;
    SplineOperator* path = in ? inputAs<SplineOperator>(1) : nullptr;
    SplineOperator* widths = count == 3 ? inputAs<SplineOperator>(2) : nullptr;
    if (!path || (count == 3 && !widths)) {
        clearMesh();
        return;
    }
    const Vector3 along = mapAxis.getVector(), up = upAxis.getVector();
    const float start = uStart.getValue(), perUnit = uLength.getValue(), step = directionStep.getValue();
    const float baseScale = scale.getValue(), scalePerUnit = deltaScale.getValue();
    const float baseAngle = rotation.getValue() * kPi / 180.0f;
    const float anglePerUnit = deltaRotation.getValue() * kPi / 180.0f;

    if (widths && widths->isDirty()) widths->update();
    copyMesh(*in);
    if (path->isDirty()) path->update();

    // Object coordinates into the map frame, whose y axis runs along the
    // path: the frame's columns are x, the map axis (as given, not
    // normalised) and z, inverted as a rotation (a transpose).
    Vector3 x = cross(along, up);
    x.normalize();
    Matrix4 map = fromColumns(x, along, cross(x, along), {0, 0, 0});
    rigidInverse(map);
    map = withoutTranslation(map);

    for (MeshVertex& v : mesh_.vertices) {
        Vector3 q = transformPoint(map, v.position);
        const Vector3 m = transformPoint(map, v.normal);
        const float y = q.y;
        const float u = perUnit * y + start;
        const Vector3 p0 = path->getPoint(u);
        Vector3 t = path->getPoint(u + step) - p0;
        t.normalize();
        Vector3 side = cross(t, up);
        side.normalize();
        Vector3 normal = cross(side, t);
        const Vector3 extra = widths ? widths->getPoint(u) : Vector3{0, 0, 0};
        const float s = scalePerUnit * y + baseScale;
        side = side * (extra.x + s);
        normal = normal * (extra.y + s);
        const float angle = anglePerUnit * y + baseAngle;
        side = rotateAboutAxis(side, t, angle);
        normal = rotateAboutAxis(normal, t, angle);
        const Matrix4 frame = fromColumns(side, t, normal, p0);
        q.y = 0.0f;
        v.position = transformPoint(frame, q);
        v.normal = transformPoint(withoutTranslation(frame), m);
    }
}

} // namespace lantern
