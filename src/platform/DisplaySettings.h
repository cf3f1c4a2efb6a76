#pragma once
// The display choices made in the setup dialog or on the command line.
// The window reads them; the scene reader hands five of them to the graph.

#include <cstdint>

namespace lantern {

struct DisplaySettings {
    int32_t samples = 0; // 0, 2 or 4
    int32_t width = 1024;
    int32_t height = 768;
    int32_t quality = 2; // 0 to 4
    bool fullScreen = false;
    float aspectRatio = 4.0f / 3.0f;
    bool msLinear = false;
    bool vertexTextures = true;
};

} // namespace lantern
