#pragma once
// The procedural mesh sources: Cube, Plane and Torus emit quads with flat
// face normals, Line emits independent segments. Each rebuilds its whole
// mesh from its parameters while dirty and has no inputs.
//
// Grid counts below 2 (below 1 for segments) give no faces along that axis;
// nothing divides by zero. A count that would need more than
// kMaxMeshVertices vertices leaves the mesh empty with one warning.

#include "Operators/Mesh/MeshOperator.h"
#include "core/CompositeOperators.h"
#include "math/Scalar.h"

namespace lantern {

// Cube (type 66): an axis-aligned box centred on the origin, each face a
// grid of quads, texture coordinates laid out as a cross of four columns
// (+z, +x, -z, -x) by three rows (-y, the sides, +y).
class Cube : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 66;
    int32_t typeId() const override { return kTypeId; }

    Vector3IntOperator& gridPoints = addParameter<Vector3IntOperator>(std::array<int32_t, 3>{2, 2, 2});
    Vector3FloatOperator& size = addParameter<Vector3FloatOperator>(std::array<float, 3>{1, 1, 1});

  protected:
    void build() override;
};

// Plane (type 42): a grid of quads in the x-y plane at z = 0, centred,
// facing +z, with uv0 running from (0, 0) to (1, 1).
class Plane : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 42;
    int32_t typeId() const override { return kTypeId; }

    Vector2IntOperator& gridPoints = addParameter<Vector2IntOperator>(std::array<int32_t, 2>{2, 2});
    Vector2FloatOperator& size = addParameter<Vector2FloatOperator>(std::array<float, 2>{1, 1});

  protected:
    void build() override;
};

// Torus (type 39): a ring around the z axis. Segments x run around the ring,
// y around the tube; angles in degrees. The tube angle starts 90 degrees
// early, so start angle 0 begins on the inner equator; v runs from 0
// downwards.
class Torus : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 39;
    int32_t typeId() const override { return kTypeId; }

    Vector2IntOperator& segments = addParameter<Vector2IntOperator>(std::array<int32_t, 2>{16, 8});
    Vector2FloatOperator& radii = addParameter<Vector2FloatOperator>(std::array<float, 2>{1, 0.25f});
    Vector2FloatOperator& sweepAngle = addParameter<Vector2FloatOperator>(std::array<float, 2>{360, 360});
    Vector2FloatOperator& startAngle = addParameter<Vector2FloatOperator>();

  protected:
    void build() override;
};

// Line (type 107): n independent segments along the x axis, centred, with
// uv0 interpolated from the start value to the end value.
class Line : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 107;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& segments = addParameter<IntOperator>(1);
    FloatOperator& length = addParameter<FloatOperator>(1.0f);
    Vector2FloatOperator& uvStart = addParameter<Vector2FloatOperator>();
    Vector2FloatOperator& uvEnd = addParameter<Vector2FloatOperator>(std::array<float, 2>{1, 0});

  protected:
    void build() override;
};

// Degrees to radians as the mesh and scene operators convert them, with pi
// taken as 3.1416: stored demos were tuned against exactly this value.
inline float meshRadians(float degrees) {
    return degrees * 2.0f * kPi / 360.0f;
}

} // namespace lantern
