/*
 * Builds scene records in memory and turns them into a loaded demo. The operator builders return
 * plain values that nest as children or roots of a SceneFile, and load() serialises the whole
 * scene and parses the bytes again. A test therefore checks writer and loader together, and a
 * mismatch between them shows up there.
 */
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

// Leaves params untouched; callers that need parameters assign them on the returned record, as
// switchFloat does.
inline OperatorRecord bare(int32_t typeId, std::vector<OperatorRecord> children = {}) {
    OperatorRecord op;
    op.typeId = typeId;
    op.children = std::move(children);
    return op;
}

// The index is stored as given, without a check against the number of children.
inline OperatorRecord switchFloat(int32_t index, std::vector<OperatorRecord> children) {
    OperatorRecord op = bare(94, std::move(children));
    op.params = {ParamRecord::constantInts({index})};
    return op;
}

// Keys keep the order of the points and are not sorted, so pass them by rising time. {{0, 1}, {2,
// 3}} gives two keys, whose other fields stay at CurveKey's defaults.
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

// A file with every record kind the loader knows, a loading screen included.
inline SceneFile everyRecordKindScene() {
    SceneFile s;
    // The loading screen has to exist before the next line reaches into it.
    s.loading.emplace();
    s.loading->roots = {bare(24), floatAnimated(linearCurve({{0, 0}, {1, 1}}))};
    OperatorRecord text;
    text.typeId = 104;
    text.params = {ParamRecord::constantText("3.25 and more")};
    OperatorRecord key = bare(102);
    key.params = {ParamRecord::constantText("k"), ParamRecord::constantInts({2})};
    OperatorRecord mesh = bare(50);
    mesh.mesh = MeshRecord{};
    mesh.mesh->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.mesh->normals = {{0, 0, 1}};
    mesh.mesh->tangents = {{1, 0, 0}};
    mesh.mesh->colours = {{255, 255, 255, 255}};
    mesh.mesh->uvs = {{0, 0}, {1, 1}};
    mesh.mesh->corners = {
        {0, 0, 0, -1, 0, {0}}, {1, 0, -1, -1, 0, {1}}, {2, 0, -1, -1, 0, {1}}, {3, 0, -1, -1, 0, {0}}};
    // One face of three indices and one of four, all within 0 to 3 because there are four corners.
    mesh.mesh->faces = {{0, 1, 2}, {0, 1, 2, 3}};
    s.main.roots = {
        switchFloat(1, {floatConstant(2), floatAnimated(linearCurve({{0, 1}, {2, 3}, {5, -1}}, 1, 3))}),
        bare(100, {text}),
        bare(10, {floatConstant(1), bare(24)}),
        key,
        bare(13),
        floatConnected(3),
        mesh};
    s.main.connections = {{1, 7, 0}, {6, 4, 1}};
    s.tracks = {{{1, 0, 10, 0, 1}, {6, 10, 20, 2, 0.5f}}, {{9, 1, 2, 0, 0}}};
    return s;
}

inline std::unique_ptr<Demo> load(const SceneFile& scene, LoadOptions options = {}) {
    return loadDemo(writeSceneFile(scene), options);
}

} // namespace lantern::test
