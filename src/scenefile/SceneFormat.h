#pragma once
// The data.bin layout as plain records, and the two directions between
// them and bytes: the writer (serialize, then compress) and a structural
// reader driven by the type table's parameter schema. The structural
// reader checks the same limits as the loader but creates no operators; the
// authoring tools, `lantern info` and the tests use it. Every byte of a
// valid file has a place here, so parse then serialize gives the same bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/AnimationOperator.h"
#include "core/ByteReader.h"
#include "core/MeshRecord.h"
#include "scenefile/TypeTable.h"

namespace lantern {

// First number of a file that starts with a loading-screen section.
inline constexpr int32_t kLoadingScreenMarker = 465144;
// Item ids run 1..9999 within a section.
inline constexpr int32_t kMaxOperatorsPerSection = 9999;

struct ParamRecord {
    uint8_t mode = 0; // 0 constant, 1 animated, 2 connected; other bytes carry nothing
    // Mode 0: the constant as raw 32-bit words in component order (float
    // bits, int32 values or the packed colour), or the text of a string.
    std::vector<uint32_t> words;
    std::string text;
    // Mode 1: one curve per component (none for strings).
    std::vector<CurveRecord> curves;
    // Mode 2: the source item id.
    int32_t source = -1;

    static ParamRecord constantFloats(std::initializer_list<float> values);
    static ParamRecord constantInts(std::initializer_list<int32_t> values);
    static ParamRecord constantColor(uint32_t packed);
    static ParamRecord constantText(std::string text);
    static ParamRecord animated(std::vector<CurveRecord> curves);
    static ParamRecord connected(int32_t source);
};

struct OperatorRecord {
    OperatorRecord() = default;
    OperatorRecord(const OperatorRecord&) = default;
    OperatorRecord(OperatorRecord&&) noexcept = default;
    OperatorRecord& operator=(const OperatorRecord&) = default;
    OperatorRecord& operator=(OperatorRecord&&) noexcept = default;
    // Takes deep trees apart without recursion (a chain may be 9999 deep).
    ~OperatorRecord();

    int32_t typeId = 0;
    std::vector<int32_t> extras;     // the type's extra int32 fields
    std::vector<ParamRecord> params; // one per schema parameter
    std::vector<uint8_t> png;        // the PNG of an embedded image, whole
    std::optional<MeshRecord> mesh;  // the embedded mesh
    std::vector<OperatorRecord> children;
    // The count stored for an empty child list: 0, or a negative number,
    // which also means none.
    int32_t emptyChildCount = 0;
};

struct Connection {
    int32_t target = 0, source = 0, position = 0;
};

struct ClipRecord {
    int32_t target = 0;
    float start = 0, end = 0, offset = 0, scale = 1;
};

struct SectionRecord {
    std::vector<OperatorRecord> roots;
    int32_t emptyRootCount = 0;
    std::vector<Connection> connections;
};

struct SceneFile {
    std::optional<SectionRecord> loading;
    // Divisor of the reading share of the loading progress. Left empty, the
    // writer stores the usual value: the offset where reading ends.
    std::optional<int32_t> progressTotal;
    std::vector<std::array<int32_t, 3>> renderTargets;
    SectionRecord main;
    std::vector<std::vector<ClipRecord>> tracks;
    std::vector<int32_t> settings; // the settings binding: empty, or 6 or more ids
    std::vector<uint8_t> trailing; // bytes after the settings binding, kept as they are
};

// Calls visit(op, depth) for every operator of the section in file order
// (depth first, parents before children; roots have depth 0). Iterative.
void forEachOperatorRecord(const SectionRecord& section,
                           const std::function<void(const OperatorRecord&, int depth)>& visit);

// The most bytes a data.bin may inflate to unless raised: several times
// any real demo, and a zlib bomb is refused after well under a second.
inline constexpr size_t kDefaultInflateLimit = size_t(128) << 20;
// The limit loads use when not told otherwise (the commands' option).
size_t defaultInflateLimit();
void setDefaultInflateLimit(size_t bytes);

// Inflated bytes of a scene.
std::vector<uint8_t> serializeScene(const SceneFile& scene);
// zlib stream of the inflated bytes.
std::vector<uint8_t> compressScene(std::span<const uint8_t> inflated, int level = 9);
// Both: the bytes of a data.bin.
std::vector<uint8_t> writeSceneFile(const SceneFile& scene);
// Inflated bytes in a block that grows with realloc: no zero fill and no
// copies while it grows, which keeps inflating as fast as a one-shot
// uncompress into a buffer of known size.
class InflatedBytes {
  public:
    InflatedBytes() = default;
    InflatedBytes(InflatedBytes&& other) noexcept { *this = std::move(other); }
    InflatedBytes& operator=(InflatedBytes&& other) noexcept;
    ~InflatedBytes();
    InflatedBytes(const InflatedBytes&) = delete;
    InflatedBytes& operator=(const InflatedBytes&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }
    std::span<const uint8_t> span() const { return {data_, size_}; }

  private:
    friend InflatedBytes inflateSceneBytes(std::span<const uint8_t>, size_t);
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Streaming inflate with a size limit. Throws FormatError (Inflate, TooLarge).
InflatedBytes inflateSceneBytes(std::span<const uint8_t> compressed, size_t limit = defaultInflateLimit());
// The same inflate on a worker thread, read while it runs: the bytes go to
// one block reserved at the size limit (address space only; pages are
// taken as they are written), so a reader keeps what it has read while more
// arrives behind it. Ends in the same bytes and the same errors as
// inflateSceneBytes; only when they show differs.
class InflateStream final : public ByteSource {
  public:
    // Checks the stream's header and starts the worker. Throws FormatError
    // for what inflateSceneBytes refuses before inflating anything; null
    // when the block cannot be reserved (inflate first, then read).
    static std::unique_ptr<InflateStream> start(std::span<const uint8_t> compressed,
                                                size_t limit = defaultInflateLimit());
    // Stops the worker if it still runs and releases the block.
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // A reader over the bytes, waiting for those still to come.
    ByteReader reader();
    size_t waitFor(size_t want, bool& complete) override;
    // Waits for the worker to end; rethrows its error when it failed.
    void finish();
    // Waits for the worker to end; whether it failed.
    bool failed();
    size_t size();
    // Seconds the worker spent inflating, and the readers waiting for it.
    double inflateSeconds();
    double waitSeconds();

  private:
    struct State;
    explicit InflateStream(std::unique_ptr<State> state);
    void join();
    std::unique_ptr<State> state_;
};

// The same in a vector (a second copy while it is made: small data only).
std::vector<uint8_t> inflateScene(std::span<const uint8_t> compressed, size_t limit = defaultInflateLimit());

// Structural read of inflated bytes. Throws FormatError. Without
// keepTrailing the bytes after the settings binding are checked for nothing
// and not copied (a summary needs no second copy of a large file).
SceneFile parseScene(std::span<const uint8_t> inflated, bool keepTrailing = true);

// Length of the PNG stream at the start of data (signature through the
// IEND chunk), or 0 when it is not a complete PNG.
size_t pngStreamLength(std::span<const uint8_t> data);

// Writes one parameter record of the given kind.
void writeParamRecord(std::vector<uint8_t>& out, ParamKind kind, const ParamRecord& param);
// Reads one parameter record of the given kind.
ParamRecord readParamRecord(ByteReader& reader, ParamKind kind);

} // namespace lantern
