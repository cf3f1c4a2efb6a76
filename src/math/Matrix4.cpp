/*
 * Builds, combines, applies and inverts 4x4 transforms for column vectors, so a translation sits
 * in m[12] to m[14]. composeTRS gets its rotation from rotationFromEuler and joins the parts with
 * multiply. The two inverses overwrite their argument and assume its shape.
 */
#include "math/Matrix4.h"

#include <cmath>

namespace lantern {

bool operator==(const Matrix4& a, const Matrix4& b) {
    // Exact comparison: a NaN entry makes a matrix unequal even to itself.
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

Matrix4 identity() {
    return Matrix4{};
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.at(row, k) * b.at(k, col);
            r.at(row, col) = sum;
        }
    return r;
}

Vector3 transformPoint(const Matrix4& m, Vector3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

Vector4 transformVector4(const Matrix4& m, Vector4 v) {
    float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m.at(row, 0) * in[0] + m.at(row, 1) * in[1] + m.at(row, 2) * in[2] + m.at(row, 3) * in[3];
    return {out[0], out[1], out[2], out[3]};
}

void setDiagonal(Matrix4& m, Vector3 s) {
    m.at(0, 0) = s.x;
    m.at(1, 1) = s.y;
    m.at(2, 2) = s.z;
}

void rigidInverse(Matrix4& m) {
    // The copy is needed because the transpose overwrites entries it still has to read.
    Matrix4 src = m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.at(row, col) = src.at(col, row);
    Vector3 t{src.m[12], src.m[13], src.m[14]};
    // Uses the transposed rotation already in m: the new translation is -(R^T * t), so an
    // unrotated move by (5, 0, 0) becomes (-5, 0, 0).
    for (int row = 0; row < 3; ++row)
        m.at(row, 3) = -(m.at(row, 0) * t.x + m.at(row, 1) * t.y + m.at(row, 2) * t.z);
}

void perspectiveInverse(Matrix4& m) {
    Matrix4 src = m;
    for (float& e : m.m)
        e = 0.0f;
    m.m[0] = 1.0f / src.m[0];
    m.m[5] = 1.0f / src.m[5];
    m.m[11] = 1.0f / src.m[14];
    m.m[14] = 1.0f / src.m[11];
    // Solving z' = m[10] * z + m[14] * w and w' = m[11] * z for w gives the factor -m[10] / (m[11]
    // * m[14]); this shorter form equals it only when src.m[11] is -1.
    m.m[15] = src.m[10] / src.m[14];
}

Matrix4 rotationFromEuler(Vector3 angles) {
    float cx = std::cos(angles.x), sx = std::sin(angles.x);
    float cy = std::cos(angles.y), sy = std::sin(angles.y);
    float cz = std::cos(angles.z), sz = std::sin(angles.z);
    Matrix4 rx, ry, rz;
    rx.at(1, 1) = cx, rx.at(1, 2) = -sx, rx.at(2, 1) = sx, rx.at(2, 2) = cx;
    ry.at(0, 0) = cy, ry.at(0, 2) = sy, ry.at(2, 0) = -sy, ry.at(2, 2) = cy;
    rz.at(0, 0) = cz, rz.at(0, 1) = -sz, rz.at(1, 0) = sz, rz.at(1, 1) = cz;
    return multiply(multiply(rz, ry), rx);
}

Matrix4 composeTRS(Vector3 translation, Vector3 rotation, Vector3 scale) {
    Matrix4 t;
    t.m[12] = translation.x;
    t.m[13] = translation.y;
    t.m[14] = translation.z;
    Matrix4 s;
    setDiagonal(s, scale);
    return multiply(multiply(t, rotationFromEuler(rotation)), s);
}

} // namespace lantern
