#pragma once
// Transform arithmetic the mesh modifiers share: the pivot transform of
// MeshTransform and the per-copy jitter of MeshMultiplyRandom, whose draws
// come in the order SceneMultiply draws them, so that a mesh and a scene
// made with the same seed take the same values from the generator.

#include <cmath>
#include <cstdint>

#include "math/Matrix4.h"
#include "math/Random.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lantern {

// T x P x R x S x P^-1: scaled and rotated about the pivot, then moved.
inline Matrix4 pivotTransform(Vector3 translation, Vector3 rotation, Vector3 scale, Vector3 pivot) {
    Matrix4 t, p, s, back;
    t.m[12] = translation.x, t.m[13] = translation.y, t.m[14] = translation.z;
    p.m[12] = pivot.x, p.m[13] = pivot.y, p.m[14] = pivot.z;
    back.m[12] = -pivot.x, back.m[13] = -pivot.y, back.m[14] = -pivot.z;
    setDiagonal(s, scale);
    return multiply(multiply(multiply(multiply(t, p), rotationFromEuler(rotation)), s), back);
}

// The matrix with its translation column set to 0: how normals move.
inline Matrix4 withoutTranslation(Matrix4 m) {
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    return m;
}

// transformPoint for the vertex loops of the modifiers, inline. With SSE2
// the three rows are the lanes of one register: each lane takes
// m(r, 0) x + m(r, 1) y, then + m(r, 2) z, then + m(r, 3), the operations
// of transformPoint in its order, so the bits are the same.
class PointTransform {
  public:
#if defined(__SSE2__)
    explicit PointTransform(const Matrix4& m) {
        for (int c = 0; c < 4; ++c)
            columns_[c] = _mm_loadu_ps(&m.m[4 * c]);
    }
#else
    explicit PointTransform(const Matrix4& m) : m_(m) {}
#endif
    // Writes the transform of `from` to `to` (which may be `from`).
    void apply(const Vector3& from, Vector3& to) const {
#if defined(__SSE2__)
        const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(columns_[0], _mm_set1_ps(from.x)),
                                                          _mm_mul_ps(columns_[1], _mm_set1_ps(from.y))),
                                               _mm_mul_ps(columns_[2], _mm_set1_ps(from.z))),
                                    columns_[3]);
        _mm_storel_pi(reinterpret_cast<__m64*>(&to.x), r);
        _mm_store_ss(&to.z, _mm_movehl_ps(r, r));
#else
        to = transformPoint(m_, from);
#endif
    }

  private:
#if defined(__SSE2__)
    __m128 columns_[4];
#else
    Matrix4 m_;
#endif
};

// One copy's random jitter, drawn from the shared generator: nine values,
// three for the translation, three for the scale, three for the rotation,
// each triple z first, then y, then x. With r a drawn value, a translation
// or rotation component is ((r mod 1000) - 500) x 0.001 x amplitude, a
// scale component (r mod 1000) x 0.001 x amplitude + 1, each step in float
// like the rest of the mesh arithmetic.
inline Matrix4 drawCopyJitter(Vector3 translationAmplitude, Vector3 rotationAmplitude,
                              Vector3 scaleAmplitude) {
    auto centred = [](float amplitude) {
        return static_cast<float>(nextRandom() % 1000 - 500) * 0.001f * amplitude;
    };
    auto scaled = [](float amplitude) {
        return static_cast<float>(nextRandom() % 1000) * 0.001f * amplitude + 1.0f;
    };
    Vector3 t, s, r;
    t.z = centred(translationAmplitude.z);
    t.y = centred(translationAmplitude.y);
    t.x = centred(translationAmplitude.x);
    s.z = scaled(scaleAmplitude.z);
    s.y = scaled(scaleAmplitude.y);
    s.x = scaled(scaleAmplitude.x);
    r.z = centred(rotationAmplitude.z);
    r.y = centred(rotationAmplitude.y);
    r.x = centred(rotationAmplitude.x);
    return composeTRS(t, r, s);
}

// Truncation toward zero of a double; NaN and values outside int32 give
// INT32_MIN, the value x86 conversion yields, instead of undefined
// behaviour.
inline int32_t truncateToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace lantern
