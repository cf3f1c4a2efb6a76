#include "Operators/Scene/SceneReplicate.h"

#include <cmath>
#include <string>

#include "core/FrameBudget.h"
#include "math/Random.h"

namespace lantern {

namespace {
// What a copy holds beyond its node: its parameter operators, their
// dependents lists and the heap blocks around them (about 12 KB a copy
// measured in all).
constexpr size_t kCopyOverheadBytes = 11 << 10;
} // namespace

namespace {

// The mesh leaf's type id. Point-to finds mesh leaves by id so that it
// needs nothing of the leaf but its one input.
constexpr int32_t kMeshToSceneTypeId = 38;

// A centred jitter component: ((r mod 1000) - 500) / 1000 of the amplitude.
float centredJitter(float amplitude) {
    const int32_t r = nextRandom();
    return static_cast<float>((r % 1000 - 500) * 0.001 * double(amplitude));
}

// A scale jitter component: 1 plus (r mod 1000) / 1000 of the amplitude.
float scaleJitter(float amplitude) {
    const int32_t r = nextRandom();
    return static_cast<float>((r % 1000) * 0.001 * double(amplitude) + 1.0);
}

Matrix4 translationMatrix(Vector3 t) {
    Matrix4 m;
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

Vector3 translationOf(const Matrix4& m) {
    return {m.m[12], m.m[13], m.m[14]};
}

// An internal node: the shared child as its only input, without becoming
// one of the child's dependents (the owner already is; the node may be
// destroyed long before the child and must leave nothing behind in it).
std::unique_ptr<SceneTransform> internalNode(Operator* child, const Matrix4& m, Vector3 scale) {
    auto node = std::make_unique<SceneTransform>();
    node->inputs.append(child);
    node->scale.setComponents({scale.x, scale.y, scale.z});
    node->setMatrix(m);
    node->clearDirty();
    return node;
}

} // namespace

std::vector<Matrix4> copyMatrices(int32_t n, int32_t seed, const Matrix4& step,
                                  const MultiplyJitter& amplitude) {
    std::vector<Matrix4> out;
    if (n <= 0) return out;
    out.reserve(size_t(n));
    seedRandom(static_cast<uint32_t>(seed));
    Matrix4 acc;
    for (int32_t i = 0; i < n; ++i) {
        Vector3 t, s, r;
        t.z = centredJitter(amplitude.translation.z);
        t.y = centredJitter(amplitude.translation.y);
        t.x = centredJitter(amplitude.translation.x);
        s.z = scaleJitter(amplitude.scale.z);
        s.y = scaleJitter(amplitude.scale.y);
        s.x = scaleJitter(amplitude.scale.x);
        r.z = centredJitter(amplitude.rotation.z);
        r.y = centredJitter(amplitude.rotation.y);
        r.x = centredJitter(amplitude.rotation.x);
        const Matrix4 jitter = composeTRS(t, r, s);
        if (i > 0) acc = multiply(acc, step);
        out.push_back(i == 0 ? jitter : multiply(acc, jitter));
    }
    return out;
}

void SceneMultiply::update() {
    clearDirty();
    if (inputs.size() != 1) return;
    updateDirtyInputs();
    const int32_t n = copies.getValue();
    if (n <= 0) return;
    copies_.clear();
    copiesMemory_.resize(size_t(n) * (sizeof(SceneTransform) + kCopyOverheadBytes + sizeof(Matrix4)),
                         ("SceneMultiply's " + std::to_string(n) + " copies").c_str());
    const Matrix4 step =
        composeTRS(translationStep.getVector(), rotationStep.getVector(), scaleStep.getVector());
    const std::vector<Matrix4> matrices =
        copyMatrices(n, seed.getValue(), step,
                     {translationJitter.getVector(), rotationJitter.getVector(), scaleJitter.getVector()});
    copies_.clear();
    copies_.reserve(matrices.size());
    const Vector3 stepScale = scaleStep.getVector();
    for (const Matrix4& m : matrices)
        copies_.push_back(internalNode(inputs[0], m, stepScale));
    ++rebuilds_;
}

void SceneMultiply::draw(SceneDrawContext& context) {
    if (inputs.size() != 1) return;
    if (!pullSceneInput(0)) return;
    const int32_t n = copies.getValue();
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(copies_.size()); ++i) {
        // Nested multipliers multiply their counts: past the frame's bound
        // every level stops at once.
        if (!spendFrameWork(FrameWork::Copies, 1, "SceneMultiply")) break;
        copies_[size_t(i)]->draw(context);
    }
}

int32_t SceneMultiply::getChildCount() {
    const int32_t n = copies.getValue();
    return n > 0 ? std::min(n, static_cast<int32_t>(copies_.size())) : 0;
}

SceneOperator* SceneMultiply::getChild(int32_t index) {
    if (index < 0 || index >= getChildCount()) return nullptr;
    return copies_[size_t(index)].get();
}

Matrix4 pointToMatrix(Vector3 from, Vector3 to) {
    Vector3 z = to - from;
    z.normalize();
    Vector3 x = cross(Vector3{0, 1, 0}, z);
    x.normalize();
    const Vector3 y = cross(z, x);
    Matrix4 q;
    q.m[0] = x.x, q.m[1] = x.y, q.m[2] = x.z;
    q.m[4] = y.x, q.m[5] = y.y, q.m[6] = y.z;
    q.m[8] = z.x, q.m[9] = z.y, q.m[10] = z.z;
    return multiply(translationMatrix(from), q);
}

void ScenePointTo::update() {
    if (!isDirty()) return;
    clearDirty();
    if (inputs.size() != 1 || !inputs[0]) return;
    target_ = target.getVector();
    Operator& input = *inputs[0];
    if (input.getVersion() == seenVersion_) return;
    if (input.isDirty()) input.update();
    seenVersion_ = input.getVersion();
    nodes_.clear();
    positions_.clear();
    if (SceneOperator* root = sceneInput(0)) rebuild(*root);
}

void ScenePointTo::rebuild(SceneOperator& root) {
    ++rebuilds_;
    // The accumulated transform on the way down; entry 0 is the identity.
    std::vector<Matrix4> stack(1);
    struct Found {
        SceneOperator* mesh;
        Matrix4 matrix;
    };
    std::vector<Found> found;
    walkScene(
        root,
        [&](SceneOperator& node) {
            if (node.typeId() == SceneTransform::kTypeId)
                stack.push_back(multiply(stack.back(), static_cast<SceneTransform&>(node).matrix()));
        },
        [&](SceneOperator& node) {
            if (node.typeId() == SceneTransform::kTypeId) {
                stack.pop_back();
            } else if (node.typeId() == kMeshToSceneTypeId && node.inputs.size() == 1) {
                found.push_back({&node, stack.back()});
            }
        });
    nodes_.reserve(found.size());
    positions_.reserve(found.size());
    for (const Found& f : found) {
        nodes_.push_back(internalNode(f.mesh, f.matrix, Vector3{1, 1, 1}));
        positions_.push_back(translationOf(f.matrix));
    }
}

void ScenePointTo::draw(SceneDrawContext& context) {
    if (inputs.size() != 1) return;
    update();
    for (size_t k = 0; k < nodes_.size(); ++k) {
        SceneTransform& node = *nodes_[k];
        const Matrix4 saved = node.matrix();
        const Vector3 p = positions_[k];
        // Turned about its own place: T(p) Q T(-p) T(t), t the place again.
        Matrix4 m = pointToMatrix(p, target_);
        m = multiply(m, translationMatrix(Vector3{-p.x, -p.y, -p.z}));
        m = multiply(m, translationMatrix(translationOf(saved)));
        node.setMatrix(m);
        node.draw(context);
        node.setMatrix(saved);
    }
}

int32_t ScenePointTo::getChildCount() {
    return static_cast<int32_t>(nodes_.size());
}

SceneOperator* ScenePointTo::getChild(int32_t index) {
    if (index < 0 || index >= getChildCount()) return nullptr;
    return nodes_[size_t(index)].get();
}

} // namespace lantern
