#pragma once
// Plain value types for positions, sizes, directions and colours.
// Arithmetic is single precision, one rounding per operation.

#include <cstdint>

namespace lantern {

struct Vector2 {
    float x = 0, y = 0;
};
inline Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vector2 operator*(Vector2 a, float s) {
    return {a.x * s, a.y * s};
}

// Pixel sizes of bitmaps and render results.
struct Vector2Int {
    int32_t x = 0, y = 0;
};
inline bool operator==(Vector2Int a, Vector2Int b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(Vector2Int a, Vector2Int b) {
    return !(a == b);
}

struct Vector3 {
    float x = 0, y = 0, z = 0;

    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    float length() const;
    // Multiplies by 1 / length. A zero vector stays zero rather than becoming NaN.
    void normalize();
};
inline Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator*(Vector3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline bool operator==(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline float dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Clamped to the end points outside t in (0, 1).
Vector3 lerp(Vector3 a, Vector3 b, float t);
// Rotates p about the axis through the origin with direction axis by angle radians.
Vector3 rotateAboutAxis(Vector3 p, Vector3 axis, float angle);

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};
inline bool operator==(Vector4 a, Vector4 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace lantern
