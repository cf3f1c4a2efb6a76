#pragma once
// Base of the operators whose output is a FloatArray.
//
// Header-only on purpose: the math (Sum) and spline (SplineFromArray)
// families read arrays without linking the array family, which itself
// links the spline family for ArrayFromSpline.

#include "Operators/Array/FloatArray.h"
#include "core/Operator.h"

namespace lantern {

class ArrayOperator : public Operator {
  public:
    static constexpr int32_t kDefaultCount = 512;

    explicit ArrayOperator(int32_t count = kDefaultCount) : array_(count) {}

    // The plain array operator is a zeroed array of its resize count.
    void update() override {
        if (!dirty) return;
        resize();
        array_.fill(0.0f);
        clearDirty();
    }
    // The count follows the inputs before dependents hear of the change.
    void invalidate() override {
        resize();
        Operator::invalidate();
    }

    // The element count, without updating.
    virtual int32_t getCount() const { return array_.count(); }
    // The elements, without updating: consumers update a dirty array first.
    virtual FloatArray& getArray() { return array_; }
    // Without inputs 512 elements, else as many as input 0 (kept when input
    // 0 is not an array). The concrete operators set their count in their
    // own update and make this a no-op.
    virtual void resize() {
        if (inputs.empty()) {
            array_.resize(kDefaultCount);
            return;
        }
        if (auto* source = inputAs<ArrayOperator>(0)) array_.resize(source->getCount());
    }

  protected:
    FloatArray array_;
};

} // namespace lantern
