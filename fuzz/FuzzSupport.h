#pragma once
// Shared by the fuzz targets: limits small enough that libFuzzer's memory
// and time limits are never what stops a run, and the player's settle step
// (time 0, every root brought up to date) for roots that need no GL.

#include <cstdint>
#include <set>
#include <vector>

#include "core/DemoContext.h"
#include "core/MemoryBudget.h"
#include "loader/SceneLoader.h"
#include "scenefile/SceneFormat.h"
#include "scenefile/TypeTable.h"

namespace lantern::fuzz {

inline void setFuzzLimits() {
    setMemoryBudgetLimit(size_t(256) << 20);
    setDefaultInflateLimit(size_t(16) << 20);
}

// Whether bringing op up to date could draw: some operator it pulls in
// belongs to a family that needs GL.
inline bool needsGl(Operator* root) {
    std::vector<Operator*> pending{root};
    std::set<Operator*> seen{root};
    while (!pending.empty()) {
        Operator* op = pending.back();
        pending.pop_back();
        const OperatorType* type = findOperatorType(op->typeId());
        if (type && (type->family == Family::Render || type->family == Family::Scene)) return true;
        for (int32_t i = 0; i < op->inputs.size(); ++i)
            if (op->inputs[i] && seen.insert(op->inputs[i]).second) pending.push_back(op->inputs[i]);
    }
    return false;
}

// Loads as the player does, without GL: the roots that draw stay as loaded.
inline void loadAndSettle(std::span<const uint8_t> bytes, bool inflated) {
    LoadOptions options;
    options.precompute = false;
    // Fuzzed files are small: half of them inflate on the worker thread
    // beside the reading, as large files do, half first.
    options.overlapFrom = bytes.size() % 2 ? 0 : SIZE_MAX;
    try {
        auto demo = inflated ? loadInflatedDemo(bytes, options) : loadDemo(bytes, options);
        demoContext().setTime(0.0f);
        for (Operator* root : demo->roots)
            if (!needsGl(root)) root->update();
        demoContext().setTime(1.5f);
        for (Operator* root : demo->roots)
            if (!needsGl(root)) root->update();
    } catch (const FormatError&) {
    } catch (const BudgetExceeded&) {
        // Past the memory or work budget while settling: the player reports
        // this as a load error.
    }
}

} // namespace lantern::fuzz
