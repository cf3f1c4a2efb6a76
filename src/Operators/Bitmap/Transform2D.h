#pragma once
// Transform2D (type 54): rotates, zooms and moves input 0 with wrap-around
// and bilinear filtering, in 16.16 fixed point. Needs input 0. On sizes
// that are not powers of two the wrap masks are not a modulo; every index
// still stays inside the image.

#include "Operators/Bitmap/BitmapOperator.h"
#include "core/CompositeOperators.h"

namespace lantern {

class Transform2D : public BitmapOperator {
public:
    explicit Transform2D(Vector2Int size);
    int32_t typeId() const override { return 54; }

    Vector2IntOperator& translation = addParameter<Vector2IntOperator>(); // 1/256 of the size
    IntOperator& rotation = addParameter<IntOperator>();                  // 0..255 = one turn
    Vector2IntOperator& zoom = addParameter<Vector2IntOperator>();        // 256 = 1.0
    Vector2IntOperator& center = addParameter<Vector2IntOperator>();      // 1/256 of the size

protected:
    void compute() override;
};

// The bilinear sample of the 16.16 filters: p00, p10 on the top row, p01,
// p11 below, fx and fy the 16-bit fractions.
inline uint32_t bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const uint32_t a = (p00 >> c) & 0xFF, b = (p10 >> c) & 0xFF, d = (p01 >> c) & 0xFF, e = (p11 >> c) & 0xFF;
        const uint32_t top = (a * (65536 - fx) + b * fx) >> 16;
        const uint32_t bottom = (d * (65536 - fx) + e * fx) >> 16;
        out |= (((top * (65536 - fy) + bottom * fy) >> 16) & 0xFF) << c;
    }
    return out;
}

} // namespace lantern
