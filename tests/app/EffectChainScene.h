#pragma once
// A scene that is slow to draw, for the tests of stops: a chain of n
// effects over a 1280 x 720 target (about ten seconds for 600 here). When
// `followsTheClock`, the target's clear colour follows the global time, so
// every frame draws the whole chain again, not only the load's precompute.

#include <filesystem>
#include <fstream>
#include <string>

namespace lantern::test {

inline std::filesystem::path writeEffectChain(const std::filesystem::path& folder, int n,
                                              bool followsTheClock) {
    std::filesystem::create_directories(folder);
    std::string ops = "operators:\n";
    if (followsTheClock)
        ops += "  - type: Float4Adapter\n    name: tint\n    children:\n"
               "      - {type: GlobalTime}\n      - {type: FloatOperator, value: 0}\n"
               "      - {type: FloatOperator, value: 0}\n      - {type: FloatOperator, value: 255}\n";
    ops += "  - {type: RenderTarget, name: c0, offscreen: 1, width: 1280, height: 720, clearFlags: 3";
    ops += followsTheClock ? ", clearColor: {ref: tint}}\n" : "}\n";
    std::string links = "connections:\n";
    for (int i = 1; i <= n; ++i) {
        const std::string name = i == n ? "root" : "c" + std::to_string(i);
        ops += "  - {type: fxContrast, name: " + name + ", factor: [1, 1, 1, 1]}\n";
        links += "  - {source: c" + std::to_string(i - 1) + ", target: " + name + "}\n";
    }
    const std::filesystem::path scene = folder / "slow.yaml";
    std::ofstream(scene) << ops << links
                         << "tracks:\n  - clips:\n      - {target: root, start: 0, end: 100}\n";
    return scene;
}

} // namespace lantern::test
