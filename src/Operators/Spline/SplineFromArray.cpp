#include "Operators/Spline/SplineFromArray.h"

#include <algorithm>
#include <array>

#include "Operators/Array/ArrayOperator.h"

namespace lantern {

namespace {

// The three array inputs, or nulls when the wiring is not three arrays.
std::array<ArrayOperator*, 3> arrayInputs(const Operator& op) {
    std::array<ArrayOperator*, 3> arrays{};
    if (op.inputs.size() != 3) return arrays;
    for (int32_t k = 0; k < 3; ++k) {
        arrays[k] = op.inputAs<ArrayOperator>(k);
        if (!arrays[k]) return {};
    }
    return arrays;
}

} // namespace

void SplineFromArray::update() {
    if (!dirty) return;
    clearDirty();
    auto arrays = arrayInputs(*this);
    if (!arrays[0]) return;
    for (ArrayOperator* a : arrays)
        if (a->isDirty()) a->update();
}

Vector3 SplineFromArray::getPoint(float t) {
    auto arrays = arrayInputs(*this);
    if (!arrays[0]) return {};
    update();
    const FloatArray& xs = arrays[0]->getArray();
    const FloatArray& ys = arrays[1]->getArray();
    const FloatArray& zs = arrays[2]->getArray();
    int32_t n = std::min({xs.count(), ys.count(), zs.count()});
    if (n == 0) return {};
    auto point = [&](int32_t i) { return Vector3(xs[i], ys[i], zs[i]); };
    // The range tests come before truncating, so that no t (huge, NaN)
    // reaches an out-of-range conversion: t >= n - 1 is exactly "index at
    // or past the last point", and t <= -1 "index below 0".
    if (t >= static_cast<float>(n - 1)) return point(n - 1);
    if (!(t > -1.0f)) return point(0);
    int32_t i = static_cast<int32_t>(t);
    if (i >= n - 1) return point(n - 1); // a single point, t in (-1, 0)
    return lerp(point(i), point(i + 1), t - static_cast<float>(i));
}

} // namespace lantern
