#pragma once
// The GL state a scene node may change and must give back, read from the
// current context as named numbers: matrices and their stacks, bindings
// (program, framebuffer, buffers, the first two texture units), enables,
// lights and clip planes, blend, depth, fog, culling, polygon, alpha test
// and clear values, the emission. The scene tests compare snapshots taken
// around a node; `lantern eval --gl-state` prints the one a node sees.

#include <string>
#include <utility>
#include <vector>

namespace lantern {

struct GlStateSnapshot {
    // In a fixed order. "active target" holds the address of the render
    // target drawn into (0: the window's framebuffer).
    std::vector<std::pair<std::string, double>> values;
    bool operator==(const GlStateSnapshot&) const = default;
};

// Reads the state; changes nothing (the active texture unit is put back).
GlStateSnapshot snapshotGlState();

} // namespace lantern
