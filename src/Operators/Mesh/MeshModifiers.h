#pragma once
// The mesh modifiers: operators whose mesh is made from the meshes of their
// inputs. Each rebuilds only while dirty; with the wrong number of inputs
// (or an input that is not a mesh, or a path that is not a spline) the
// output is empty. Outputs keep the section order points, lines,
// triangles, quads; a rebuild that would need more than kMaxMeshVertices
// vertices (or copies) leaves the mesh empty with one warning.

#include "Operators/Mesh/MeshOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class SplineOperator;

// MeshAdd (type 81): every input mesh, section by section. Within each
// section the last input comes first.
class MeshAdd : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 81;
    int32_t typeId() const override { return kTypeId; }

  protected:
    void build() override;
};

// MeshTransform (type 68): the input moved by T x P x R x S x P^-1 (P the
// pivot, R from Euler angles in radians). Normals are transformed without
// the translation and not renormalised; every other attribute is the
// input's.
class MeshTransform : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 68;
    int32_t typeId() const override { return kTypeId; }

    Vector3FloatOperator& translation = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotation = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& scale = addParameter<Vector3FloatOperator>(std::array<float, 3>{1, 1, 1});
    Vector3FloatOperator& pivot = addParameter<Vector3FloatOperator>();

  protected:
    void build() override;
};

// MeshExplode (type 82): every triangle and quad pushed along the direction
// from the centre to its centroid (taken as the corner sum x 0.333, or x
// 0.25 for quads) by noise x amount + offset; the noise sums three hash
// values of the centroid's y, x and z times 1000. Points and lines stay.
class MeshExplode : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 82;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& seed = addParameter<IntOperator>();
    FloatOperator& amount = addParameter<FloatOperator>();
    FloatOperator& unused1 = addParameter<FloatOperator>(); // read from the file, never used
    Vector3FloatOperator& center = addParameter<Vector3FloatOperator>();
    FloatOperator& offset = addParameter<FloatOperator>();

  protected:
    void build() override;
};

// MeshMultiply (type 67): n copies of the input, copy i moved by the step
// transform applied i times and its uv0 shifted by i x uvStep. Each
// section holds its copies one after another.
class MeshMultiply : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 67;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& copies = addParameter<IntOperator>(1);
    Vector3FloatOperator& translationStep = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotationStep = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& scaleStep = addParameter<Vector3FloatOperator>(std::array<float, 3>{1, 1, 1});
    Vector2FloatOperator& uvStep = addParameter<Vector2FloatOperator>();

  protected:
    void build() override;
};

// MeshMultiplyRandom (type 91): as MeshMultiply without the uv step, each
// copy also moved in its own frame by a jitter drawn from the shared
// generator after seeding it with the seed (the draws of SceneMultiply, so
// both give the same copies). Nothing is drawn when n is below 1.
class MeshMultiplyRandom : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 91;
    int32_t typeId() const override { return kTypeId; }

    IntOperator& copies = addParameter<IntOperator>(1);
    Vector3FloatOperator& translationStep = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotationStep = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& scaleStep = addParameter<Vector3FloatOperator>(std::array<float, 3>{1, 1, 1});
    Vector3FloatOperator& translationJitter = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotationJitter = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& scaleJitter = addParameter<Vector3FloatOperator>();
    IntOperator& seed = addParameter<IntOperator>();

  protected:
    void build() override;
};

// MeshWireDeform (type 108): bends the input (input 0) along a path spline
// (input 1). The map axis is the mesh direction that runs along the path;
// the coordinate y along it picks the spline parameter
// u = uLength x y + uStart, and the cross-section (the other two map
// coordinates) is placed in a frame at the path point: along the path
// direction (taken between u and u + directionStep), scaled by
// deltaScale x y + scale and turned about the path by deltaRotation x y +
// rotation degrees. An optional third input, a spline, adds its x and y at
// u to the scale of the two cross-section axes. u is not clamped.
class MeshWireDeform : public MeshOperator {
  public:
    static constexpr int32_t kTypeId = 108;
    int32_t typeId() const override { return kTypeId; }

    Vector3FloatOperator& mapAxis = addParameter<Vector3FloatOperator>(std::array<float, 3>{0, 1, 0});
    Vector3FloatOperator& upAxis = addParameter<Vector3FloatOperator>(std::array<float, 3>{0, 0, 1});
    FloatOperator& uStart = addParameter<FloatOperator>();
    FloatOperator& uLength = addParameter<FloatOperator>(1.0f);
    FloatOperator& directionStep = addParameter<FloatOperator>(0.01f);
    FloatOperator& scale = addParameter<FloatOperator>(1.0f);
    FloatOperator& deltaScale = addParameter<FloatOperator>();
    FloatOperator& rotation = addParameter<FloatOperator>();
    FloatOperator& deltaRotation = addParameter<FloatOperator>();

  protected:
    void build() override;
};

} // namespace lantern
