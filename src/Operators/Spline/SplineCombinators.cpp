/*
 * Evaluates splines by asking the inputs for points and combining or transforming the answers.
 * Each getPoint runs its own update before it samples, and the dirty flag lets that return at once
 * when nothing has changed. Smoothing and transform work from plain members filled by update,
 * while the sum keeps no state of its own.
 */
#include "Operators/Spline/SplineCombinators.h"

namespace lantern {

namespace {

SplineOperator* onlySplineInput(const Operator& op) {
    return op.inputs.size() == 1 ? op.inputAs<SplineOperator>(0) : nullptr;
}

} // namespace

// --- SplineAdd ---

void SplineAdd::update() {
    if (inputs.empty() || !dirty) return;
    for (Operator* input : inputs)
        input->update();
    clearDirty();
}

Vector3 SplineAdd::getPoint(float t) {
    update();
    Vector3 sum;
    // An input that is not a spline adds nothing to the sum, though update still updates it.
    for (int32_t i = 0; i < inputs.size(); ++i)
        if (auto* spline = inputAs<SplineOperator>(i)) sum += spline->getPoint(t);
    return sum;
}

// --- SplineSmooth ---

void SplineSmooth::update() {
    if (!dirty) return;
    clearDirty();
    SplineOperator* source = onlySplineInput(*this);
    if (!source) return;
    source->update();
    count_ = sampleCount.getValue();
    spacing_ = spacing.getValue();
    inverseCount_ = count_ > 0 ? 1.0f / static_cast<float>(count_) : 0.0f;
}

Vector3 SplineSmooth::getPoint(float t) {
    SplineOperator* source = onlySplineInput(*this);
    if (!source) return {};
    // Updated before the count is looked at, so a changed count takes
    // effect on this very call.
    update();
    if (count_ <= 0) return {};
    // Half the total width is taken off t to find the first sample: count 3 and spacing 0.5 at t =
    // 2 start at 1.5, then take 2 and 2.5.
    float c = static_cast<float>(t - (count_ - 1) * static_cast<double>(spacing_) * 0.5);
    Vector3 sum;
    for (int32_t i = 0; i < count_; ++i) {
        sum += source->getPoint(c);
        c += spacing_;
    }
    return sum * inverseCount_;
}

// --- SplineTransform ---

void SplineTransform::update() {
    if (!dirty) return;
    clearDirty();
    SplineOperator* source = onlySplineInput(*this);
    if (!source) return;
    if (source->isDirty()) source->update();
    auto move = translation.getComponents();
    auto size = scale.getComponents();
    matrix_ = composeTRS({move[0], move[1], move[2]}, rotation.getVector(), {size[0], size[1], size[2]});
    parameterScale_ = size[3];
    parameterOffset_ = move[3];
}

Vector3 SplineTransform::getPoint(float t) {
    SplineOperator* source = onlySplineInput(*this);
    if (!source) return {};
    update();
    // Only the input's parameter changes here, not the point: scale w 2 and translation w 1 make t
    // = 3 read the input at 7.
    float u = static_cast<float>(static_cast<double>(parameterScale_) * t + parameterOffset_);
    return transformPoint(matrix_, source->getPoint(u));
}

} // namespace lantern
