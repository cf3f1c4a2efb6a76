#pragma once
// A resizable list of floats owned by an array operator.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MemoryBudget.h"

namespace lantern {

// The elements are charged to the memory budget, since a file decides the
// counts (MemoryBudgetExceeded when they do not fit).
class FloatArray {
  public:
    explicit FloatArray(int32_t count = 0) { resize(count); }
    FloatArray(const FloatArray& other) { *this = other; }
    FloatArray& operator=(const FloatArray& other) {
        if (this != &other) {
            resize(other.count());
            values_ = other.values_;
        }
        return *this;
    }
    FloatArray(FloatArray&&) noexcept = default;
    FloatArray& operator=(FloatArray&&) noexcept = default;

    int32_t count() const { return static_cast<int32_t>(values_.size()); }
    float* data() { return values_.data(); }
    const float* data() const { return values_.data(); }
    float& operator[](int32_t i) { return values_[i]; }
    float operator[](int32_t i) const { return values_[i]; }

    // The same count keeps the elements. Another count discards them and
    // gives zeroed storage (none for 0), so nothing stale or uninitialised
    // is ever read. A negative count is taken as 0.
    void resize(int32_t count) {
        if (count < 0) count = 0;
        if (count == this->count()) return;
        charge_.resize(static_cast<std::size_t>(count) * sizeof(float), "a float array");
        std::vector<float>(static_cast<std::size_t>(count), 0.0f).swap(values_);
    }
    void fill(float v) {
        for (float& e : values_)
            e = v;
    }

  private:
    std::vector<float> values_;
    MemoryCharge charge_;
};

} // namespace lantern
