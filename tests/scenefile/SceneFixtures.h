#pragma once
// Small builders for scene-file fixtures written with the writer.

#include <vector>

#include "loader/SceneLoader.h"
#include "scenefile/SceneFormat.h"

namespace lantern::test {

inline OperatorRecord floatConstant(float v) {
    OperatorRecord op;
    op.typeId = 14;
    op.params = {ParamRecord::constantFloats({v})};
    return op;
}

inline OperatorRecord floatConnected(int32_t source) {
    OperatorRecord op;
    op.typeId = 14;
    op.params = {ParamRecord::connected(source)};
    return op;
}

inline OperatorRecord floatAnimated(CurveRecord curve) {
    OperatorRecord op;
    op.typeId = 14;
    op.params = {ParamRecord::animated({std::move(curve)})};
    return op;
}

inline OperatorRecord bare(int32_t typeId, std::vector<OperatorRecord> children = {}) {
    OperatorRecord op;
    op.typeId = typeId;
    op.children = std::move(children);
    return op;
}

inline OperatorRecord switchFloat(int32_t index, std::vector<OperatorRecord> children) {
    OperatorRecord op = bare(94, std::move(children));
    op.params = {ParamRecord::constantInts({index})};
    return op;
}

inline CurveRecord linearCurve(std::vector<std::pair<float, float>> points, int before = 0, int after = 0) {
    CurveRecord c;
    c.beforeMode = before, c.afterMode = after;
    for (auto [t, v] : points) {
        CurveKey k;
        k.time = t, k.value = v;
        c.keys.push_back(k);
    }
    return c;
}

inline std::unique_ptr<Demo> load(const SceneFile& scene, LoadOptions options = {}) {
    return loadDemo(writeSceneFile(scene), options);
}

} // namespace lantern::test
