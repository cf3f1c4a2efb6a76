#pragma once
// A resizable list of floats owned by an array operator.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lantern {

class FloatArray {
  public:
    explicit FloatArray(int32_t count = 0) { resize(count); }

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
        std::vector<float>(static_cast<std::size_t>(count), 0.0f).swap(values_);
    }
    void fill(float v) {
        for (float& e : values_)
            e = v;
    }

  private:
    std::vector<float> values_;
};

} // namespace lantern
