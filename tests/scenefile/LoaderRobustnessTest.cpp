#include <gtest/gtest.h>

#include <random>

#include "SceneFixtures.h"
#include "core/DemoContext.h"

using namespace lantern;
using namespace lantern::test;

namespace {

// A file that exercises every record kind the loader knows today.
SceneFile richScene() {
    SceneFile s;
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

} // namespace

// Damaged files must end in a FormatError or load cleanly: never a crash,
// a hang, another exception, or registrations left behind.
TEST(LoaderRobustness, MutatedFilesFailCleanly) {
    const std::vector<uint8_t> good = serializeScene(richScene());
    ASSERT_NO_THROW(loadDemo(compressScene(good), {}));
    std::mt19937 rng(12345);
    int failures = 0, loads = 0;
    const int before = demoContext().localTimeReceivers.size() + demoContext().globalTimeReceivers.size();
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> data = good;
        int kind = static_cast<int>(rng() % 4);
        if (kind == 0) {
            data.resize(rng() % data.size());
        } else {
            int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips; ++i) {
                size_t at = rng() % data.size();
                data[at] = kind == 1   ? static_cast<uint8_t>(rng())
                           : kind == 2 ? 0xFF
                                       : static_cast<uint8_t>(data[at] ^ 0x80);
            }
        }
        try {
            auto demo = loadDemo(compressScene(data), {});
            ++loads;
        } catch (const FormatError&) {
            ++failures;
        }
        ASSERT_TRUE(demoContext().tracks.empty()) << "round " << round;
        ASSERT_EQ(demoContext().localTimeReceivers.size() + demoContext().globalTimeReceivers.size(), before)
            << "round " << round;
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(loads, 0);
}

TEST(LoaderRobustness, DamagedCompressedStreamsFailCleanly) {
    const std::vector<uint8_t> good = writeSceneFile(richScene());
    std::mt19937 rng(777);
    int failures = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> data = good;
        size_t at = rng() % data.size();
        data[at] = static_cast<uint8_t>(rng());
        if (rng() % 3 == 0) data.resize(rng() % data.size());
        try {
            loadDemo(data, {});
        } catch (const FormatError&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 1000); // most damage is caught by zlib's checksum
}
