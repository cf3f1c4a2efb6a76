#pragma once
// Transform arithmetic the mesh modifiers share: the pivot transform of
// MeshTransform and the per-copy jitter of MeshMultiplyRandom, whose draws
// come in the order SceneMultiply draws them, so that a mesh and a scene
// made with the same seed take the same values from the generator.

#include <cmath>
#include <cstdint>

#include "math/Matrix4.h"
#include "math/Random.h"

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
