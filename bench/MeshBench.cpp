// Mesh operators rebuild whenever a parameter is animated, so they run per
// frame. Each case is measured next to memcpy of the same output bytes in
// the same run, the floor any rebuild of that much data has.
//
// Goals, as ratios to the floor measured in the same run (absolute times
// differ tenfold between machines): a Torus 256 x 256 (262,144 vertices,
// 17.8 MB) within 1.2 x the memcpy of its output; MeshMultiply of 64
// copies of a 64 x 64 torus (1 M vertices), MeshTransform and
// MeshWireDeform of 262,144 vertices each within 3 x the memcpy of their
// output; loading a file with an embedded mesh of 1 M corners within 1.5 x
// the time to inflate it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Operators/Mesh/ExternalMesh.h"
#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Mesh/MeshPrimitives.h"
#include "Operators/Spline/SplineGenerators.h"
#include "core/ByteReader.h"
#include "loader/SceneLoader.h"
#include "scenefile/SceneFormat.h"

using namespace lantern;

namespace {

std::unique_ptr<Torus> torus(int32_t ring, int32_t tube) {
    auto t = std::make_unique<Torus>();
    t->segments.setComponents({ring, tube});
    t->radii.setComponents({2, 0.5f});
    t->update();
    return t;
}

// Rebuilds op every iteration.
void rebuild(benchmark::State& state, MeshOperator& op) {
    op.update();
    const int64_t bytes = int64_t{op.getMesh().vertices.size()} * int64_t{sizeof(MeshVertex)};
    for (auto _ : state) {
        op.invalidate();
        op.update();
        benchmark::DoNotOptimize(op.getMesh().vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["vertices"] = op.getMesh().vertices.size();
}

// The floor: memcpy of `vertices` vertices into a buffer written before.
void copyFloor(benchmark::State& state, int64_t vertices) {
    const size_t bytes = static_cast<size_t>(vertices) * sizeof(MeshVertex);
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_Torus256(benchmark::State& state) {
    auto t = torus(256, 256);
    rebuild(state, *t);
}
void BM_Torus256_Memcpy(benchmark::State& state) {
    copyFloor(state, 256 * 256 * 4);
}

void BM_MeshMultiply64x64x64(benchmark::State& state) {
    auto t = torus(64, 64);
    MeshMultiply copies;
    copies.addInput(t.get());
    copies.copies.setValue(64);
    copies.translationStep.setComponents({0.1f, 0, 0.5f});
    copies.rotationStep.setComponents({0, 0.05f, 0.1f});
    copies.scaleStep.setComponents({0.99f, 0.99f, 0.99f});
    copies.uvStep.setComponents({0.1f, 0});
    rebuild(state, copies);
}
void BM_MeshMultiply64x64x64_Memcpy(benchmark::State& state) {
    copyFloor(state, 64 * 64 * 4 * 64);
}

void BM_MeshTransform262k(benchmark::State& state) {
    auto t = torus(256, 256);
    MeshTransform transform;
    transform.addInput(t.get());
    transform.translation.setComponents({1, 2, 3});
    transform.rotation.setComponents({0.3f, 0.2f, 0.1f});
    transform.scale.setComponents({1.5f, 1, 0.5f});
    transform.pivot.setComponents({0, 1, 0});
    rebuild(state, transform);
}
void BM_MeshTransform262k_Memcpy(benchmark::State& state) {
    copyFloor(state, 256 * 256 * 4);
}

void BM_MeshWireDeform262k(benchmark::State& state) {
    auto t = torus(256, 256);
    SplineSpiral path;
    MeshWireDeform deform;
    deform.addInput(t.get());
    deform.addInput(&path);
    deform.mapAxis.setComponents({0, 0, 1});
    deform.upAxis.setComponents({1, 0, 0});
    deform.uLength.setValue(2);
    deform.deltaScale.setValue(0.1f);
    deform.deltaRotation.setValue(30);
    rebuild(state, deform);
}
// The worst case for the deformer: no two vertices share their map
// coordinate (faces pushed apart, the map axis tilted), so every frame is made.
void BM_MeshWireDeform262kDistinct(benchmark::State& state) {
    auto t = torus(256, 256);
    MeshExplode apart;
    apart.addInput(t.get());
    apart.offset.setValue(0.01f);
    SplineSpiral path;
    MeshWireDeform deform;
    deform.addInput(&apart);
    deform.addInput(&path);
    deform.mapAxis.setComponents({0.3f, 0.2f, 1});
    deform.upAxis.setComponents({1, 0, 0});
    deform.uLength.setValue(2);
    deform.deltaScale.setValue(0.1f);
    deform.deltaRotation.setValue(30);
    rebuild(state, deform);
}

void BM_MeshWireDeform262k_Memcpy(benchmark::State& state) {
    copyFloor(state, 256 * 256 * 4);
}

// A data.bin holding one ExternalMesh of 1,048,576 corners: a 512 x 512
// grid of quads, every corner with its own position, normal and uv.
const std::vector<uint8_t>& meshFile() {
    static const std::vector<uint8_t> file = [] {
        OperatorRecord op;
        op.typeId = ExternalMesh::kTypeId;
        op.mesh = MeshRecord{};
        MeshRecord& m = *op.mesh;
        const int side = 512;
        for (int y = 0; y <= side; ++y)
            for (int x = 0; x <= side; ++x) {
                m.positions.push_back({float(x), float(y), float((x * y) % 7)});
                m.uvs.push_back({float(x) / side, float(y) / side});
            }
        m.normals = {{0, 0, 1}};
        m.colours = {{255, 255, 255, 255}};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::vector<int32_t> face;
                for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                    const int32_t p = (y + dy) * (side + 1) + x + dx;
                    face.push_back(static_cast<int32_t>(m.corners.size()));
                    m.corners.push_back({p, 0, -1, -1, 0, {p}});
                }
                m.faces.push_back(std::move(face));
            }
        SceneFile scene;
        scene.main.roots = {op};
        return compressScene(serializeScene(scene), 6);
    }();
    return file;
}

// The record alone: ExternalMesh reading and building from bytes in memory.
void BM_LoadMesh1MCorners_RecordOnly(benchmark::State& state) {
    const std::vector<uint8_t> inflated = inflateScene(meshFile());
    const std::span<const uint8_t> record = std::span(inflated).subspan(16); // after the section header
    for (auto _ : state) {
        ExternalMesh op;
        ByteReader reader(record);
        op.readParameters(reader);
        benchmark::DoNotOptimize(op.getMesh().vertices.data());
        state.PauseTiming();
        op.~ExternalMesh();
        new (&op) ExternalMesh;
        state.ResumeTiming();
    }
}

void BM_LoadMesh1MCorners_Inflate(benchmark::State& state) {
    const auto& file = meshFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateSceneBytes(file).size());
}

void BM_LoadMesh1MCorners(benchmark::State& state) {
    const auto& file = meshFile();
    LoadOptions options;
    options.precompute = false;
    for (auto _ : state) {
        auto demo = loadDemo(file, options);
        benchmark::DoNotOptimize(demo->itemCount());
        state.PauseTiming(); // tearing the demo down is not part of reading it
        demo.reset();
        state.ResumeTiming();
    }
}

constexpr int kRepeats = 7;

} // namespace

#define MESH_BENCH(name)                                                                                     \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true)
MESH_BENCH(BM_Torus256);
MESH_BENCH(BM_Torus256_Memcpy);
MESH_BENCH(BM_MeshMultiply64x64x64);
MESH_BENCH(BM_MeshMultiply64x64x64_Memcpy);
MESH_BENCH(BM_MeshTransform262k);
MESH_BENCH(BM_MeshTransform262k_Memcpy);
MESH_BENCH(BM_MeshWireDeform262k);
MESH_BENCH(BM_MeshWireDeform262kDistinct);
MESH_BENCH(BM_MeshWireDeform262k_Memcpy);
MESH_BENCH(BM_LoadMesh1MCorners_Inflate);
MESH_BENCH(BM_LoadMesh1MCorners_RecordOnly);
MESH_BENCH(BM_LoadMesh1MCorners);
