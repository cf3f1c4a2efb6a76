#pragma once
// The scene family's process-wide state, kept in one object so that a
// process-wide reset can find all of it. Scene operators keep no per-frame
// state; what remains is the bookkeeping of the GL objects they own.

#include <cstdint>

namespace lantern {

struct SceneFamilyState {
    // GL objects (vertex buffers, shadow targets) held by scene operators
    // right now. Each operator releases its own in its destructor, while
    // the context exists; after the demo is gone this is 0.
    int32_t liveGlObjects = 0;
    // Vertex buffer uploads since the process started: a frame in which no
    // mesh changed adds none.
    int64_t bufferUploads = 0;
};

SceneFamilyState& sceneFamilyState();

} // namespace lantern
