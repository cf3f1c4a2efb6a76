#pragma once
// 4x4 float matrix in OpenGL's column-major order: element (row r, column c)
// is m[4c + r]; it goes to GL unchanged. Default-made it is the identity.

#include "math/Vector.h"

namespace lantern {

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[4 * col + row]; }
    float at(int row, int col) const { return m[4 * col + row]; }
};
bool operator==(const Matrix4& a, const Matrix4& b);

Matrix4 identity();
// A x B: applied to a point, B acts first.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
// w taken as 1, no division.
Vector3 transformPoint(const Matrix4& m, Vector3 p);
Vector4 transformVector4(const Matrix4& m, Vector4 v);
void setDiagonal(Matrix4& m, Vector3 s);
// In place; valid for rotation plus translation only.
void rigidInverse(Matrix4& m);
// In place; valid for centred perspective frustums only.
void perspectiveInverse(Matrix4& m);
// Rz * Ry * Rx: x turns first, then y, then z.
Matrix4 rotationFromEuler(Vector3 angles);
// T * R * S: scaled first, then rotated, then moved.
Matrix4 composeTRS(Vector3 translation, Vector3 rotation, Vector3 scale);

} // namespace lantern
