#pragma once
// Reads a data.bin: inflates it, reads the optional loading-screen section
// and the main section (operator trees, connections, links, tracks of
// clips, settings binding), sets the time to 0 and brings every root up to
// date. Everything it trusts is checked first: a bad file is a FormatError
// and nothing half-loaded survives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ItemTable.h"
#include "core/Operator.h"
#include "platform/DisplaySettings.h"
#include "scenefile/SceneFormat.h"

namespace lantern {

class ArrayOperator;

// Called for every progress frame with the loading fraction (0..1) and the
// loading-screen root (null when the file has none). The player draws the
// frame; tools pass nothing.
using ProgressFrame = std::function<void(float fraction, Operator* loadingRoot)>;

// Where the loading time went, in seconds of the steady clock. Reading the
// sections (build) and updating the roots (precompute) include the progress
// frames drawn meanwhile; `progressFrames` is their share of both.
// On a file large enough to inflate beside the reading, `inflate` is the
// inflate's own time and `build` the reading's without its waits for bytes
// still inflating, so the two overlap.
struct LoadPhaseTimes {
    double inflate = 0;
    double build = 0;
    double precompute = 0;
    double progressFrames = 0;
    int32_t progressFrameCount = 0;
};

struct LoadOptions {
    DisplaySettings settings;
    ProgressFrame progress;                      // may be empty
    bool precompute = true;                      // update every root after loading
    size_t inflateLimit = defaultInflateLimit(); // guard against zlib bombs
    LoadPhaseTimes* phases = nullptr;            // filled when given
    // Progress steps sooner than this after the end of the last frame
    // drawn are not drawn (the first and the last always are): a loading
    // screen at 30 frames a second looks the same as one drawn for every
    // step, and drawing never takes more than its share of the loading
    // however slow a frame is. 0 draws every step.
    double progressInterval = 0;
    // Compressed files of this many bytes or more inflate on a second thread
    // while the reading follows them; smaller ones inflate first, as
    // starting a thread would cost more than it saves. SIZE_MAX never.
    size_t overlapFrom = kOverlapThreshold;
    static constexpr size_t kOverlapThreshold = size_t(1) << 20;
};

// A loaded demo: owns every operator created from the file.
class Demo {
  public:
    Demo();
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // Main-section item ids; 0 and empty slots give null.
    Operator* item(int32_t id) const { return items.get(id); }
    int32_t itemCount() const { return lastItemId; }

    ItemTable items;
    int32_t lastItemId = 0;
    std::vector<Operator*> roots;
    Operator* loadingRoot = nullptr;
    Operator* audioTarget = nullptr; // the array operator named by the settings binding
    std::vector<int32_t> settingsBinding;
    std::vector<std::array<int32_t, 3>> renderTargetTable;
    int32_t progressTotal = 0;
    size_t inflatedSize = 0;

    // Ownership of every operator of both sections.
    std::vector<std::unique_ptr<Operator>> owned;
};

// Inflates compressed data (the whole file). Throws FormatError.
std::vector<uint8_t> inflateSceneFile(std::span<const uint8_t> compressed, size_t limit);

// Loads from the bytes of a data.bin. Throws FormatError (with offsets
// into the inflated data).
std::unique_ptr<Demo> loadDemo(std::span<const uint8_t> compressed, const LoadOptions& options);
// Loads from bytes already inflated (tools that inflate themselves).
std::unique_ptr<Demo> loadInflatedDemo(std::span<const uint8_t> inflated, const LoadOptions& options);
// Loads from a reader over inflated bytes, which may still be arriving.
std::unique_ptr<Demo> loadDemoFromReader(const ByteReader& reader, const LoadOptions& options);
// Reads the file first; a missing file is a FormatError with code Io.
std::unique_ptr<Demo> loadDemoFile(const std::string& path, const LoadOptions& options);

} // namespace lantern
