#pragma once
// A bitmap operator whose output is whatever the test puts in it: given
// pixels (row 0 at the top, copied in when it computes) or pixels the test
// writes through pixels(). It counts its computations.

#include <cstdint>
#include <utility>
#include <vector>

#include "Operators/Bitmap/BitmapOperator.h"

namespace lantern::test {

class FixedBitmap : public BitmapOperator {
  public:
    FixedBitmap(int32_t width, int32_t height) : BitmapOperator(width, height) {}
    FixedBitmap(int32_t width, int32_t height, std::vector<uint32_t> pixels)
        : BitmapOperator(width, height), given_(std::move(pixels)) {}
    explicit FixedBitmap(const Bitmap& content) : BitmapOperator(0, 0) { bitmap_.copyFrom(content); }

    void resize() override {}
    Bitmap& pixels() { return bitmap_; }
    int updates = 0;

  protected:
    void compute() override {
        ++updates;
        for (size_t i = 0; i < given_.size(); ++i)
            bitmap_.pixels()[i] = given_[i];
    }

  private:
    std::vector<uint32_t> given_;
};

} // namespace lantern::test
