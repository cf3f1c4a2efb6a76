/*
 * Holds the vector operations that need square roots or trigonometry.
 */
#include "math/Vector.h"

#include "math/Scalar.h"

#include <cmath>

namespace lantern {

float Vector3::length() const {
    return std::sqrt(dot(*this, *this));
}

void Vector3::normalize() {
    float len = length();
    if (len == 0.0f) return;
    *this *= 1.0f / len;
}

Vector3 lerp(Vector3 a, Vector3 b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

Vector3 rotateAboutAxis(Vector3 p, Vector3 axis, float angle) {
    // The axis may have any length except zero.
    Vector3 u = axis * (1.0f / axis.length());
    // q is the part of p along the axis, which the turn leaves alone; only the perpendicular rest
    // r moves.
    Vector3 q = u * dot(p, u);
    Vector3 r = p - q;
    float rho = r.length();
    if (rho < epsilon) return p; // on the axis: nothing to turn
    Vector3 n = cross(u, r);
    n = n * (1.0f / n.length());
    return q + r * std::cos(angle) + n * (rho * std::sin(angle));
}

} // namespace lantern
