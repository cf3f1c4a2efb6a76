#pragma once
// The two transform nodes: SceneTransform multiplies the modelview around
// its child (translation, Euler rotation and scale about a pivot);
// SceneTransformUV does the same to the texture matrix of unit 0, unit 1
// or both.

#include "Operators/Scene/SceneOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

class SceneTransform : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 40;
    int32_t typeId() const override { return kTypeId; }

    // M = T x P x R x S x P^-1 from the parameters, with exactly one child.
    void update() override;
    // Modelview pushed and multiplied by M around the child; the context's
    // tangent scale multiplied by the scale parameter for the subtree.
    void draw(SceneDrawContext& context) override;

    const Matrix4& matrix() const { return matrix_; }
    // For the nodes other operators own: the matrix is theirs from now on,
    // and update() no longer derives it from the parameters.
    void setMatrix(const Matrix4& m) {
        matrix_ = m;
        ownerSetsMatrix_ = true;
    }

    Vector3FloatOperator& translation = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotation = addParameter<Vector3FloatOperator>(); // radians about x, y, z
    Vector3FloatOperator& scale = addParameter<Vector3FloatOperator>();    // 0 until the file sets it
    Vector3FloatOperator& pivot = addParameter<Vector3FloatOperator>();

  private:
    Matrix4 matrix_;
    bool ownerSetsMatrix_ = false;
};

class SceneTransformUV : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 44;
    int32_t typeId() const override { return kTypeId; }

    // Takes the unit and M = composeTRS(translation, rotation, scale).
    void update() override;
    // Texture matrix of the unit (or of both for a negative unit) pushed
    // and multiplied by M around the child, in every pass.
    void draw(SceneDrawContext& context) override;

    const Matrix4& matrix() const { return matrix_; }

    IntOperator& unit = addParameter<IntOperator>(0); // 0 or 1; negative: both
    Vector3FloatOperator& translation = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotation = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& scale = addParameter<Vector3FloatOperator>(); // 0 until the file sets it

  private:
    int32_t unit_ = 0;
    Matrix4 matrix_;
};

} // namespace lantern
