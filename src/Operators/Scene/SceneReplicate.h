#pragma once
// Nodes that draw their child through internal transform nodes of their
// own: SceneMultiply draws many transformed copies of one child with
// seeded jitter; ScenePointTo draws every mesh of its subtree turned to
// face a point. The internal nodes are ordinary SceneTransforms owned by
// their parent and returned as its scene children.

#include <memory>
#include <vector>

#include "Operators/Scene/SceneOperator.h"
#include "Operators/Scene/SceneTransform.h"
#include "core/CompositeOperators.h"
#include "core/MemoryBudget.h"
#include "core/ValueOperators.h"

namespace lantern {

class SceneMultiply : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 37;
    int32_t typeId() const override { return kTypeId; }

    // With a positive count: the copies made again from the parameters
    // and the seeded generator (see copyMatrices).
    void update() override;
    // Copy i for i below the count.
    void draw(SceneDrawContext& context) override;
    // The copies: their number is the count (none when it is not positive).
    int32_t getChildCount() override;
    SceneOperator* getChild(int32_t index) override;

    // How many times the copies were made again; for tests.
    int32_t rebuilds() const { return rebuilds_; }

    IntOperator& copies = addParameter<IntOperator>(0);
    Vector3FloatOperator& translationStep = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotationStep = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& scaleStep = addParameter<Vector3FloatOperator>(); // 0 until the file sets it
    Vector3FloatOperator& translationJitter = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotationJitter = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& scaleJitter = addParameter<Vector3FloatOperator>();
    IntOperator& seed = addParameter<IntOperator>(0);

  private:
    std::vector<std::unique_ptr<SceneTransform>> copies_;
    // The copies' memory (each an internal transform node with its
    // parameters, and its matrix), charged before they are made.
    MemoryCharge copiesMemory_;
    int32_t rebuilds_ = 0;
};

// The matrices of n copies: the generator seeded, then per copy nine draws
// (translation z, y, x; scale z, y, x; rotation z, y, x) give the jitter J;
// copy 0 is J, copy i is step^i x J.
struct MultiplyJitter {
    Vector3 translation, rotation, scale;
};
std::vector<Matrix4> copyMatrices(int32_t n, int32_t seed, const Matrix4& step,
                                  const MultiplyJitter& amplitude);

class ScenePointTo : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 70;
    int32_t typeId() const override { return kTypeId; }

    // Takes the target; finds the meshes of the subtree again only when
    // the input's version changed since the last search.
    void update() override;
    // Each mesh found, at its place, turned so that its z axis points at
    // the target. Nothing else of the subtree is drawn.
    void draw(SceneDrawContext& context) override;
    // The internal nodes, one per mesh found.
    int32_t getChildCount() override;
    SceneOperator* getChild(int32_t index) override;

    int32_t rebuilds() const { return rebuilds_; }

    Vector3FloatOperator& target = addParameter<Vector3FloatOperator>();

  private:
    void rebuild(SceneOperator& root);

    Vector3 target_;
    int32_t seenVersion_ = -1;
    std::vector<std::unique_ptr<SceneTransform>> nodes_;
    std::vector<Vector3> positions_;
    int32_t rebuilds_ = 0;
};

// The rotation whose z axis points from `from` to `to`, x level
// (perpendicular to (0, 1, 0)); the matrix places it at `from`.
Matrix4 pointToMatrix(Vector3 from, Vector3 to);

} // namespace lantern
