/*
 * Converts scenes between a tree of operator records and a compressed byte stream. Writing runs
 * from serializeScene to compressScene; reading inflates first, either in one go or on a worker
 * thread through InflateStream, and StructureReader then turns the bytes into records. The
 * operator type table decides which fields, parameters and special data a record has, so the
 * writing and reading functions must keep the same order field by field. Records that cannot be
 * expressed make the writer throw std::invalid_argument, while bad input makes the reader throw
 * FormatError.
 */
#include "scenefile/SceneFormat.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include "core/ValueOperators.h"

namespace lantern {

namespace {

// Smallest operator record: type id and child count.
constexpr size_t kMinOperatorBytes = 8;
// A target id and four floats of 4 bytes each, as readTracks reads them.
constexpr size_t kClipBytes = 20;

// Least significant byte first, whatever the machine's own order: 465144 (0x000718F8) becomes F8
// 18 07 00. The unsigned copy keeps the shifts free of sign bits, so -2 becomes FE FF FF FF.
void putInt(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Copies the bit pattern instead of converting the value, so 1.0 is written as 0x3F800000 and a
// negative zero keeps its sign.
void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putInt(out, static_cast<int32_t>(u));
}

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool isTextKind(ParamKind kind) {
    return kind == ParamKind::String;
}
// Colour constants are one packed word; other kinds one word per component.
int constantWords(ParamKind kind) {
    // Only the constant form is packed; an animated colour still has one curve for each of its
    // componentCount components.
    return kind == ParamKind::Color ? 1 : componentCount(kind);
}

const OperatorType& typeForWriting(int32_t id) {
    const OperatorType* type = findOperatorType(id);
    if (!type) throw std::invalid_argument("no operator type " + std::to_string(id));
    return *type;
}

// One operator's own record and its child count; the children follow.
void writeOperatorHead(std::vector<uint8_t>& out, const OperatorRecord& op) {
    // Both counts are compared before this operator's first byte is written. The file does not
    // store them, so a wrong number would shift everything after it, and the parameter loop
    // indexes type.params by the position in op.params.
    const OperatorType& type = typeForWriting(op.typeId);
    if (op.extras.size() != type.extraFields.size() || op.params.size() != type.params.size())
        throw std::invalid_argument(type.name + ": expected " + std::to_string(type.extraFields.size()) +
                                    " extra fields and " + std::to_string(type.params.size()) +
                                    " parameters");
    putInt(out, op.typeId);
    for (int32_t e : op.extras)
        putInt(out, e);
    for (size_t i = 0; i < op.params.size(); ++i)
        writeParamRecord(out, type.params[i].kind, op.params[i]);
    // The image is written without a length; the reader finds its end with pngStreamLength. A mesh
    // operator without a mesh still gets a record, an empty one, because the reader expects one
    // for this type.
    if (type.special == SpecialRecord::Png) out.insert(out.end(), op.png.begin(), op.png.end());
    if (type.special == SpecialRecord::Mesh) writeMeshRecord(out, op.mesh ? *op.mesh : MeshRecord{});
    // An operator without children writes the count it was read with, so a count of -1 in a file
    // comes out as -1 again and not as 0.
    putInt(out, op.children.empty() ? op.emptyChildCount : static_cast<int32_t>(op.children.size()));
}

// The tree in file order (depth first), without recursion.
void writeOperator(std::vector<uint8_t>& out, const OperatorRecord& root) {
    std::vector<std::pair<const OperatorRecord*, size_t>> open; // an operator and its next child
    writeOperatorHead(out, root);
    // A root A with children B and D, where B has a child C, is written A, B, C, D: each child's
    // head is put out as it is entered, and its own children come before its next sibling.
    open.push_back({&root, 0});
    while (!open.empty()) {
        auto& [op, next] = open.back();
        if (next == op->children.size()) {
            open.pop_back();
            continue;
        }
        // The index is advanced before the push_back below, which may move the entries of open and
        // leave op and next dangling. The child itself lives in the tree and does not move.
        const OperatorRecord& child = op->children[next++];
        writeOperatorHead(out, child);
        open.push_back({&child, 0});
    }
}

void writeSection(std::vector<uint8_t>& out, const SectionRecord& section) {
    putInt(out, section.roots.empty() ? section.emptyRootCount : static_cast<int32_t>(section.roots.size()));
    for (const auto& root : section.roots)
        writeOperator(out, root);
    // Three words follow for each connection, the 12 bytes that readSection passes as the size of
    // one.
    putInt(out, static_cast<int32_t>(section.connections.size()));
    for (const auto& c : section.connections) {
        putInt(out, c.target);
        putInt(out, c.source);
        putInt(out, c.position);
    }
}

// --- structural reading ---

class StructureReader {
  public:
    StructureReader(std::span<const uint8_t> data, bool keepTrailing)
        : r_(data), keepTrailing_(keepTrailing) {}

    SceneFile read() {
        SceneFile scene;
        // The first word tells the two layouts apart: the marker opens a loading section, and
        // anything else is already the progress total, so the reader goes back to offset 0 and
        // reads it again as such. Input shorter than 4 bytes skips the test and fails at the
        // progress total.
        if (r_.size() >= 4 && r_.readInt32("section marker") == kLoadingScreenMarker) {
            scene.loading.emplace();
            readSection(*scene.loading);
        } else {
            r_.seek(0);
        }
        items_ = 0;
        scene.progressTotal = r_.readInt32("progress total");
        int32_t targets = r_.readCount("render target count", 12);
        // The elements of a braced list are evaluated left to right, so the three reads happen in
        // file order; plain function arguments would not promise that.
        for (int32_t i = 0; i < targets; ++i)
            scene.renderTargets.push_back({r_.readInt32("render target"), r_.readInt32("render target"),
                                           r_.readInt32("render target")});
        readSection(scene.main);
        readTracks(scene);
        readSettings(scene);
        auto rest = r_.readBytes(r_.remaining(), "trailing bytes");
        // Bytes after the settings are not an error. When kept, serializeScene puts them back at
        // the end.
        if (keepTrailing_) scene.trailing.assign(rest.begin(), rest.end());
        return scene;
    }

  private:
    // Item ids start at 1 in each section and follow file order, so the counter restarts here. All
    // operators are read before the connections, because a connection may name any of them. After
    // the main section the counter keeps its value, and tracks and settings are checked against
    // it.
    void readSection(SectionRecord& section) {
        items_ = 0;
        readOperatorList(section.roots, section.emptyRootCount);
        int32_t n = r_.readCount("connection count", 12);
        for (int32_t i = 0; i < n; ++i) {
            Connection c;
            c.target = r_.readInt32("connection target");
            c.source = r_.readInt32("connection source");
            // Offset of the third word; the target began 8 bytes earlier and the source 4. For a
            // connection at offset 100, at is 108 and errors point to 100, 104 or 108. The
            // position is checked first, so it is the one reported when several are wrong.
            size_t at = r_.offset();
            c.position = r_.readInt32("connection position");
            if (c.position < 0)
                r_.failAt(at, ErrorCode::BadPosition,
                          "expected a connection position >= 0, found " + std::to_string(c.position));
            checkItem(c.target, at - 8, "connection target");
            checkItem(c.source, at - 4, "connection source");
            section.connections.push_back(c);
        }
    }

    // Valid ids run from 1 to the number of operators in the section last read; a section without
    // operators accepts none. Must be called after that section's operator list is complete.
    void checkItem(int32_t id, size_t at, const char* what) {
        if (id < 1 || id > items_)
            r_.failAt(at, ErrorCode::BadItemId,
                      std::string(what) + " names item " + std::to_string(id) + ", expected 1.." +
                          std::to_string(items_));
    }

    // Reads a count and sizes the list; false when it is empty.
    bool openOperatorList(std::vector<OperatorRecord>& out, int32_t& emptyCount) {
        size_t at = r_.offset();
        int32_t n = r_.readInt32("operator count");
        if (n < 1) {
            emptyCount = n; // zero or negative: no operators
            return false;
        }
        // Stops a false count before resize allocates for it: 1000 operators need at least 8000
        // bytes, so 7999 remaining bytes fail. The product is taken in 64 bits, where no 32-bit
        // count can overflow it.
        if (static_cast<uint64_t>(n) * kMinOperatorBytes > r_.remaining())
            r_.failAt(at, ErrorCode::BadCount,
                      "expected an operator count that fits the remaining " + std::to_string(r_.remaining()) +
                          " bytes, found " + std::to_string(n));
        out.resize(static_cast<size_t>(n));
        return true;
    }

    // The trees of a list in file order: each operator's record, then its
    // children. Iterative, so the depth is bounded only by the operator limit.
    void readOperatorList(std::vector<OperatorRecord>& out, int32_t& emptyCount) {
        // Lists being read and the index of the next entry; the lists are
        // sized before they are entered, so the pointers stay valid.
        std::vector<std::pair<std::vector<OperatorRecord>*, size_t>> open;
        if (openOperatorList(out, emptyCount)) open.push_back({&out, 0});
        while (!open.empty()) {
            auto& [list, next] = open.back();
            if (next == list->size()) {
                open.pop_back();
                continue;
            }
            // As in writeOperator, next moves on before open can grow. op refers to an element of
            // an already sized list, so it stays valid while its children are opened.
            OperatorRecord& op = (*list)[next++];
            readOperator(op);
            if (openOperatorList(op.children, op.emptyChildCount)) open.push_back({&op.children, 0});
        }
    }

    void readOperator(OperatorRecord& op) {
        size_t at = r_.offset();
        // Counting comes before reading, so items_ is now this operator's own id, and the limit is
        // enforced before its record is parsed.
        if (++items_ > kMaxOperatorsPerSection)
            r_.failAt(at, ErrorCode::TooManyOperators, "expected at most 9999 operators in one section");
        op.typeId = r_.readInt32("operator type id");
        const OperatorType* type = findOperatorType(op.typeId);
        // Without a known type the record's length is unknown, so reading cannot skip ahead and
        // has to stop here.
        if (!type || type->parameterOnly)
            r_.failAt(at, ErrorCode::UnknownType,
                      type ? "type " + std::to_string(op.typeId) + " (" + type->name +
                                 ") is made only as a parameter, not as an operator"
                           : "unknown operator type " + std::to_string(op.typeId));
        int32_t item = items_;
        // Errors inside the fields gain this operator's id, so the message can say where in the
        // scene they lie. An error that already names an item keeps its own.
        try {
            for (size_t i = 0; i < type->extraFields.size(); ++i)
                op.extras.push_back(r_.readInt32("extra field"));
            for (const auto& p : type->params)
                op.params.push_back(readParamRecord(r_, p.kind));
            if (type->special == SpecialRecord::Png) readPng(op);
            if (type->special == SpecialRecord::Mesh) op.mesh = readMeshRecord(r_);
        } catch (const FormatError& e) {
            throw e.item() ? e : e.withItem(item);
        }
    }

    void readPng(OperatorRecord& op) {
        // The format stores no image length, so the chunks are walked from the current offset to
        // find the end. Zero means that no complete image starts here.
        size_t length = pngStreamLength(r_.data().subspan(r_.offset()));
        if (length == 0) r_.fail(ErrorCode::BadImage, "expected a complete PNG image");
        auto bytes = r_.readBytes(length, "PNG image");
        op.png.assign(bytes.begin(), bytes.end());
    }

    // Tracks have no overall count: each begins with its number of clips, and a 0 ends the list. A
    // scene without tracks holds just that 0.
    void readTracks(SceneFile& scene) {
        while (true) {
            int32_t n = r_.readCount("clip count", kClipBytes);
            if (n == 0) return;
            std::vector<ClipRecord> track(static_cast<size_t>(n));
            for (auto& clip : track) {
                size_t at = r_.offset();
                clip.target = r_.readInt32("clip target");
                checkItem(clip.target, at, "clip target");
                clip.start = r_.readFloat("clip start");
                clip.end = r_.readFloat("clip end");
                clip.offset = r_.readFloat("clip offset");
                clip.scale = r_.readFloat("clip scale");
            }
            scene.tracks.push_back(std::move(track));
        }
    }

    void readSettings(SceneFile& scene) {
        size_t at = r_.offset();
        int32_t n = r_.readCount("settings binding count", 4);
        // Between one and five items is refused. The first six must name operators of the main
        // section; entries after them are kept as read.
        if (n > 0 && n < 6)
            r_.failAt(at, ErrorCode::BadBinding,
                      "expected a settings binding of 0 or at least 6 items, found " + std::to_string(n));
        for (int32_t i = 0; i < n; ++i) {
            size_t idAt = r_.offset();
            int32_t id = r_.readInt32("settings binding item");
            if (i < 6) checkItem(id, idAt, "settings binding");
            scene.settings.push_back(id);
        }
    }

    ByteReader r_;
    bool keepTrailing_ = true;
    // Operators read so far in the current section, which is also the id of the latest one.
    int32_t items_ = 0;
};

} // namespace

// Ordinary member destruction would recurse once per tree level, and a chain can be as deep as the
// operator limit, enough to strain the stack. Here the depth costs heap space instead.
OperatorRecord::~OperatorRecord() {
    if (children.empty()) return;
    // Children are moved out level by level into one flat list, so each
    // record is destroyed after its own children were taken from it.
    std::vector<OperatorRecord> pending = std::move(children);
    while (!pending.empty()) {
        OperatorRecord last = std::move(pending.back());
        pending.pop_back();
        for (auto& child : last.children)
            pending.push_back(std::move(child));
        // With no children left, the destructor of last returns at its first line when the loop
        // body ends.
        last.children.clear();
    }
}

// Visits parents before children and siblings in order, so within a section the nth visit is item
// n as StructureReader counts. Entries are pushed in reverse because the back is taken first: for
// roots A (children B, C) and D, pending holds D, A; A is visited and C, B are pushed, giving A,
// B, C, D.
void forEachOperatorRecord(const SectionRecord& section,
                           const std::function<void(const OperatorRecord&, int depth)>& visit) {
    std::vector<std::pair<const OperatorRecord*, int>> pending;
    for (auto it = section.roots.rbegin(); it != section.roots.rend(); ++it)
        pending.push_back({&*it, 0});
    while (!pending.empty()) {
        // A copy, not a reference, since the entry is popped at once and the pushes below reuse
        // its place.
        auto [op, depth] = pending.back();
        pending.pop_back();
        visit(*op, depth);
        for (auto it = op->children.rbegin(); it != op->children.rend(); ++it)
            pending.push_back({&*it, depth + 1});
    }
}

namespace {
// One limit for the whole process, atomic so that it can be changed while another thread reads it.
std::atomic<size_t> gInflateLimit{kDefaultInflateLimit};
} // namespace

size_t defaultInflateLimit() {
    return gInflateLimit.load();
}
void setDefaultInflateLimit(size_t bytes) {
    gInflateLimit.store(bytes);
}

// --- parameter records ---

ParamRecord ParamRecord::constantFloats(std::initializer_list<float> values) {
    // The constant makers leave mode as ParamRecord initialises it; only animated and connected
    // set it.
    ParamRecord p;
    // Floats are kept as bit patterns, so float, integer and colour constants share one list of
    // words: 1.0 is held as 0x3F800000.
    for (float v : values)
        p.words.push_back(floatBits(v));
    return p;
}

ParamRecord ParamRecord::constantInts(std::initializer_list<int32_t> values) {
    ParamRecord p;
    for (int32_t v : values)
        p.words.push_back(static_cast<uint32_t>(v));
    return p;
}

ParamRecord ParamRecord::constantColor(uint32_t packed) {
    ParamRecord p;
    p.words.push_back(packed);
    return p;
}

ParamRecord ParamRecord::constantText(std::string text) {
    ParamRecord p;
    p.text = std::move(text);
    return p;
}

ParamRecord ParamRecord::animated(std::vector<CurveRecord> curves) {
    ParamRecord p;
    p.mode = kAnimated;
    p.curves = std::move(curves);
    return p;
}

ParamRecord ParamRecord::connected(int32_t source) {
    ParamRecord p;
    p.mode = kConnected;
    p.source = source;
    return p;
}

// One mode byte, then what the mode calls for. A constant with three components takes 1 + 12 = 13
// bytes, a connection 1 + 4 = 5 whatever the kind, and an animated value one curve per component.
// Kind and lengths are not stored, so readParamRecord must be given the same kind.
void writeParamRecord(std::vector<uint8_t>& out, ParamKind kind, const ParamRecord& param) {
    out.push_back(param.mode);
    switch (param.mode) {
    case kConstant:
        if (isTextKind(kind)) {
            // The text ends at its first zero byte, so one inside it would cut the string short
            // and have the rest read as the next record.
            if (param.text.find('\0') != std::string::npos)
                throw std::invalid_argument("a string constant cannot hold a zero byte");
            out.insert(out.end(), param.text.begin(), param.text.end());
            out.push_back(0);
        } else {
            // A wrong number of words would be taken for the start of the following record, so it
            // is refused here.
            if (static_cast<int>(param.words.size()) != constantWords(kind))
                throw std::invalid_argument(std::string("a ") + paramKindName(kind) + " constant needs " +
                                            std::to_string(constantWords(kind)) + " values");
            for (uint32_t w : param.words)
                putInt(out, static_cast<int32_t>(w));
        }
        break;
    case kAnimated:
        if (isTextKind(kind)) break; // an animated string carries nothing
        if (static_cast<int>(param.curves.size()) != componentCount(kind))
            throw std::invalid_argument(std::string("an animated ") + paramKindName(kind) + " needs " +
                                        std::to_string(componentCount(kind)) + " curves");
        for (const auto& curve : param.curves)
            writeCurveRecord(out, curve);
        break;
    case kConnected:
        putInt(out, param.source);
        break;
    // Other mode bytes carry no data. They are written as they are, and readParamRecord accepts
    // them in the same way.
    default:
        break;
    }
}

ParamRecord readParamRecord(ByteReader& r, ParamKind kind) {
    ParamRecord p;
    p.mode = r.readByte("parameter mode");
    // Takes the same branches as writeParamRecord; a change to one has to be made in the other.
    switch (p.mode) {
    case kConstant:
        if (isTextKind(kind))
            p.text = std::string(r.readCString("string constant"));
        else
            for (int i = 0; i < constantWords(kind); ++i)
                p.words.push_back(r.readUint32("constant"));
        break;
    case kAnimated:
        if (!isTextKind(kind))
            for (int i = 0; i < componentCount(kind); ++i)
                p.curves.push_back(readCurveRecord(r));
        break;
    case kConnected:
        p.source = r.readInt32("source item id");
        break;
    default:
        break;
    }
    return p;
}

// --- whole files ---

std::vector<uint8_t> serializeScene(const SceneFile& scene) {
    std::vector<uint8_t> out;
    if (scene.loading) {
        putInt(out, kLoadingScreenMarker);
        writeSection(out, *scene.loading);
    }
    // Without a loading screen the progress total is the first word of the file, exactly where
    // read looks for the marker.
    if (!scene.loading && scene.progressTotal == kLoadingScreenMarker)
        throw std::invalid_argument("a progress total of 465144 would read as the start of a loading screen");
    size_t totalAt = out.size();
    // A given total is kept as it is. Without one, a 0 holds the place until the length is known,
    // and totalAt remembers where to patch it.
    putInt(out, scene.progressTotal.value_or(0));
    putInt(out, static_cast<int32_t>(scene.renderTargets.size()));
    for (const auto& t : scene.renderTargets)
        for (int32_t v : t)
            putInt(out, v);
    writeSection(out, scene.main);
    for (const auto& track : scene.tracks) {
        if (track.empty()) continue; // a count of 0 would end the track list
        putInt(out, static_cast<int32_t>(track.size()));
        for (const auto& clip : track) {
            putInt(out, clip.target);
            putFloat(out, clip.start);
            putFloat(out, clip.end);
            putFloat(out, clip.offset);
            putFloat(out, clip.scale);
        }
    }
    // Ends the track list, also when there are no tracks.
    putInt(out, 0);
    putInt(out, static_cast<int32_t>(scene.settings.size()));
    for (int32_t id : scene.settings)
        putInt(out, id);
    if (!scene.progressTotal) {
        // Reading ends here: the loader's bar reaches 30 % exactly then. A
        // file without a loading screen must not start with the marker of
        // one, so that one total is written one less (the bar moves by a
        // few millionths).
        int32_t total = static_cast<int32_t>(out.size());
        if (!scene.loading && total == kLoadingScreenMarker) --total;
        std::vector<uint8_t> bytes;
        putInt(bytes, total);
        // Overwrites the four placeholder bytes in the byte order of putInt; the length of out
        // does not change.
        std::memcpy(out.data() + totalAt, bytes.data(), 4);
    }
    // Added after the total was taken: a scene whose settings end at byte 200, with 10 trailing
    // bytes, gets a computed total of 200 in 210 bytes.
    out.insert(out.end(), scene.trailing.begin(), scene.trailing.end());
    return out;
}

std::vector<uint8_t> compressScene(std::span<const uint8_t> inflated, int level) {
    // compressBound gives the worst case, so compress2 cannot run out of room. size goes in as the
    // capacity and comes back as the length used, to which out is then cut.
    uLongf size = compressBound(static_cast<uLong>(inflated.size()));
    std::vector<uint8_t> out(size);
    int rc = compress2(out.data(), &size, inflated.data(), static_cast<uLong>(inflated.size()), level);
    if (rc != Z_OK) throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> writeSceneFile(const SceneFile& scene) {
    return compressScene(serializeScene(scene));
}

// Swapping passes the old block to other, whose destructor frees it, so nothing leaks and
// assigning an object to itself changes nothing.
InflatedBytes& InflatedBytes::operator=(InflatedBytes&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
}

InflatedBytes::~InflatedBytes() {
    // The block comes from realloc, hence free and not delete; free accepts the null of an empty
    // object.
    std::free(data_);
}

namespace {

// Ends the stream itself, so callers must not call inflateEnd after it. The offset is the number
// of compressed bytes consumed; a result that is too large is no fault of a particular input byte
// and gets no offset.
[[noreturn]] void failInflate(z_stream& zs, ErrorCode code, const std::string& message) {
    int64_t at = code == ErrorCode::TooLarge ? FormatError::kNoOffset : static_cast<int64_t>(zs.total_in);
    inflateEnd(&zs);
    throw FormatError(code, at, message);
}

// A zlib stream opens with two bytes: method 8 (deflate) in the low nibble
// of the first, and both read as a big-endian number that is a multiple of
// 31. A PNG, a text or an mp3 handed over as a demo fails this, and is
// named as what it is rather than by zlib's complaint.
void checkZlibHeader(std::span<const uint8_t> compressed) {
    // The common opening 78 9C passes: the low nibble of 0x78 is 8, and 0x789C is 30876 = 31 *
    // 996. A PNG starts with 0x89, whose low nibble is 9, and fails.
    if (compressed.size() < 2 || (compressed[0] & 0x0F) != 8 ||
        ((unsigned(compressed[0]) << 8) | compressed[1]) % 31 != 0)
        throw FormatError(ErrorCode::NotADemo, FormatError::kNoOffset, "does not start with a zlib stream");
}

[[noreturn]] void failTooLarge(z_stream& zs, size_t limit) {
    failInflate(zs, ErrorCode::TooLarge,
                "expected at most " + std::to_string(limit) + " bytes (" + std::to_string(limit >> 20) +
                    " MiB) after inflating; --max-inflated MIB raises the limit");
}

// What a return code of inflate() means for the loop around it: true at the
// end of the stream; throws for a stream that cannot go on.
bool inflateStepEnded(z_stream& zs, int rc) {
    if (rc == Z_STREAM_END) return true;
    // Z_BUF_ERROR means that no progress was possible. With the input used up the stream is cut
    // short; with input left only output room was lacking, and the loop goes on to offer more.
    // Other codes, including a request for a preset dictionary, end the reading.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0)
        failInflate(zs, ErrorCode::Inflate, "the zlib stream ends early");
    if (rc != Z_OK && rc != Z_BUF_ERROR)
        failInflate(zs, ErrorCode::Inflate, std::string("zlib: ") + (zs.msg ? zs.msg : "damaged data"));
    return false;
}

} // namespace

InflatedBytes inflateSceneBytes(std::span<const uint8_t> compressed, size_t limit) {
    checkZlibHeader(compressed);
    InflatedBytes out;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw FormatError(ErrorCode::Inflate, 0, "zlib could not start");
    // A first guess of four times the input, at least 64 KiB and at most the limit: 10,000
    // compressed bytes start with 65,536, and 100,000 start with 400,000.
    size_t capacity = std::min(limit, std::max<size_t>(compressed.size() * 4, size_t(1) << 16));
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (out.size_ == capacity || !out.data_) {
            // A block that is full at the limit while the stream has not ended is too large. Below
            // the limit the capacity doubles, so the number of reallocations grows only with the
            // logarithm of the size.
            if (out.data_ && capacity >= limit) failTooLarge(zs, limit);
            if (out.data_) capacity = std::min(limit, capacity * 2);
            // The first call has a null block and allocates like malloc. If growing fails, the old
            // block is still owned by out and is freed as the exception leaves.
            void* grown = std::realloc(out.data_, capacity);
            if (!grown) failInflate(zs, ErrorCode::TooLarge, "not enough memory to inflate the data");
            out.data_ = static_cast<uint8_t*>(grown);
        }
        // Set again in each round, because realloc may have moved the block. zlib counts the room
        // in a 32-bit type, so at most 1 GiB is offered at a time.
        zs.next_out = out.data_ + out.size_;
        zs.avail_out = static_cast<uInt>(std::min<size_t>(capacity - out.size_, 1u << 30));
        uInt offered = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.size_ += offered - zs.avail_out;
        if (inflateStepEnded(zs, rc)) break;
    }
    inflateEnd(&zs);
    // Give back what the doubling overshot; for large blocks this remaps
    // pages rather than copying.
    if (out.size_ > 0 && out.size_ < capacity)
        if (void* fitted = std::realloc(out.data_, out.size_)) out.data_ = static_cast<uint8_t*>(fitted);
    return out;
}

std::vector<uint8_t> inflateScene(std::span<const uint8_t> compressed, size_t limit) {
    // The inflated block and its copy exist together until this returns; inflateSceneBytes avoids
    // the second one.
    InflatedBytes bytes = inflateSceneBytes(compressed, limit);
    return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

// --- inflating beside the reader ---

namespace {

// Bytes inflated between two hand-overs to the reader: small enough that
// the reading left after the last one is short, large enough that handing
// over costs nothing next to inflating.
constexpr size_t kStreamChunk = size_t(256) << 10;
// How far ahead of the inflate a waiting reader has the kernel map pages:
// the reader has the time, and the inflate then writes to pages that exist.
constexpr size_t kPopulateAhead = size_t(2) << 20;

double steadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// What the worker and the readers share. Once started, the worker alone uses zs and writes to
// block; readers look only at bytes below a produced count they obtained under the mutex. The
// block is reserved at full size and never moves, so pointers into it stay valid while the data
// grows.
struct InflateStream::State {
    // A view only: zs reads straight from these bytes, so the caller must keep them alive until
    // the worker has ended.
    std::span<const uint8_t> compressed;
    size_t limit = 0;
    uint8_t* block = nullptr;
    size_t reserved = 0;
    z_stream zs{};
    std::thread worker;
    // Looked at once per step. It carries no other data with it, so relaxed order is enough.
    std::atomic<bool> stop{false};

    // Only readers touch these.
    size_t populated = 0;
    // Cleared at the first refusal, after which madvise is not asked again.
    bool populateWorks = true;

    std::mutex mutex;
    std::condition_variable arrived;
    // Guarded by mutex.
    size_t produced = 0;
    // Set in the same locked step as the final produced and error, so whoever sees it also sees
    // the end result.
    bool done = false;
    std::exception_ptr error;
    double inflateSeconds = 0, waitSeconds = 0;

    // The worker must have ended by now, as it writes to the block; InflateStream joins it before
    // letting go of the state.
    ~State() {
        if (block) munmap(block, reserved);
    }

    // Maps the pages up to kPopulateAhead past `produced` without touching
    // their bytes (the inflate may be writing next to them). Kernels before
    // 5.14 refuse; the inflate then takes each page as it writes.
    void populateAhead(size_t produced) {
        if (!populateWorks) return;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounded down to whole pages. With 4096-byte pages and 10,000 bytes produced, target is
        // 514 pages, or 2,105,344, and the first request covers 8192 up to there. Later requests
        // start at populated, so no page is asked for twice.
        const size_t target = std::min(reserved, (produced + kPopulateAhead) / page * page);
        if (target <= populated) return;
        const size_t from = std::max(populated, produced / page * page);
        if (target > from && madvise(block + from, target - from, MADV_POPULATE_WRITE) != 0)
            populateWorks = false;
        populated = target;
    }

    // The count changes under the mutex, so a reader cannot miss it between testing and sleeping.
    // Notifying after the unlock spares the woken reader from blocking on the same lock.
    void publish(size_t bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            produced = bytes;
        }
        arrived.notify_all();
    }

    // The loop of inflateSceneBytes over the fixed block, in steps.
    void run() {
        const double start = steadyNow();
        std::exception_ptr failure;
        size_t out = 0;
        try {
            while (!stop.load(std::memory_order_relaxed)) {
                // Tested before each step, so inflate is never offered zero room. With a limit of
                // 300 KiB, a full first step of 256 KiB leaves 44 KiB for the second, and a stream
                // still unfinished after that fails.
                if (out == limit) failTooLarge(zs, limit);
                zs.next_out = block + out;
                zs.avail_out = static_cast<uInt>(std::min(limit - out, kStreamChunk));
                const uInt offered = zs.avail_out;
                const int rc = inflate(&zs, Z_NO_FLUSH);
                out += offered - zs.avail_out;
                // The last piece is not published here; the locked block at the end hands it over
                // together with done.
                if (inflateStepEnded(zs, rc)) break;
                publish(out);
            }
            inflateEnd(&zs);
        } catch (...) {
            // An exception that left the thread function would terminate the program, so it is
            // stored for the readers to rethrow.
            failure = std::current_exception(); // failInflate has ended the stream
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            produced = out;
            error = failure;
            done = true;
            inflateSeconds = steadyNow() - start;
        }
        arrived.notify_all();
    }
};

// Returns null when the address space or the thread cannot be had, and the caller then has to
// inflate in one go. Data that does not open like a zlib stream throws instead.
std::unique_ptr<InflateStream> InflateStream::start(std::span<const uint8_t> compressed, size_t limit) {
    checkZlibHeader(compressed);
    auto state = std::make_unique<State>();
    state->compressed = compressed;
    state->limit = limit;
    // The limit's worth of address space, never all of it touched: pages
    // are taken only as the inflate writes them.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // mmap refuses a length of 0, and the second test keeps the rounding up below from wrapping.
    // With 4096-byte pages a limit of 10,000 reserves 12,288.
    if (limit == 0 || limit > SIZE_MAX - page) return nullptr;
    state->reserved = (limit + page - 1) / page * page;
    void* block = mmap(nullptr, state->reserved, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    state->block = static_cast<uint8_t*>(block);
    if (inflateInit(&state->zs) != Z_OK) throw FormatError(ErrorCode::Inflate, 0, "zlib could not start");
    state->zs.next_in = const_cast<Bytef*>(compressed.data());
    state->zs.avail_in = static_cast<uInt>(compressed.size());
    State* s = state.get();
    try {
        // The thread holds the plain pointer, which stays good when state is moved into the
        // InflateStream: only the owner changes, not the address.
        s->worker = std::thread([s] { s->run(); });
    } catch (const std::system_error&) {
        // run would normally end the stream, but it never started, and the destructor of State
        // only unmaps the block.
        inflateEnd(&s->zs);
        return nullptr; // no thread to be had: inflate first
    }
    return std::unique_ptr<InflateStream>(new InflateStream(std::move(state)));
}

InflateStream::InflateStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

InflateStream::~InflateStream() {
    // The worker notices the flag before its next step, so the join waits for at most the step in
    // progress.
    state_->stop.store(true, std::memory_order_relaxed);
    join();
}

void InflateStream::join() {
    // After the first join the thread is no longer joinable, so repeated calls return at once.
    // finish, failed, size and inflateSeconds read the state without the lock, relying on the
    // worker having ended here.
    if (state_->worker.joinable()) state_->worker.join();
}

// The reader starts with the bytes produced so far and gets this stream along with them, through
// which waitFor can supply more.
ByteReader InflateStream::reader() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return ByteReader(state_->block, state_->produced, *this);
}

// Returns when want bytes exist or the stream has ended. At the end the result may be smaller than
// want, with complete set, so the caller must compare. A failure is rethrown even if enough bytes
// had arrived before it.
size_t InflateStream::waitFor(size_t want, bool& complete) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.produced < want && !s.done) {
        const double start = steadyNow();
        // Woken at every piece the worker hands over, so that a long wait
        // (for the whole rest) keeps the pages ahead of it mapped too.
        while (s.produced < want && !s.done) {
            const size_t produced = s.produced;
            // Mapping pages takes time, so the lock is released and the worker can go on
            // publishing. The wait then compares with the count noted before the unlock, so a
            // piece that arrived meanwhile ends it immediately.
            lock.unlock();
            s.populateAhead(produced);
            lock.lock();
            s.arrived.wait(lock, [&] { return s.produced != produced || s.done; });
        }
        s.waitSeconds += steadyNow() - start;
    }
    if (s.error) std::rethrow_exception(s.error);
    complete = s.done;
    return s.produced;
}

void InflateStream::finish() {
    join();
    if (state_->error) std::rethrow_exception(state_->error);
}

// Waits for the worker like finish, but reports the failure without throwing it.
bool InflateStream::failed() {
    join();
    return state_->error != nullptr;
}

size_t InflateStream::size() {
    join();
    return state_->produced;
}

double InflateStream::inflateSeconds() {
    join();
    return state_->inflateSeconds;
}

double InflateStream::waitSeconds() {
    // Takes the lock instead of joining, since this figure is written by waitFor on the reading
    // side and can be asked for while inflating goes on.
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waitSeconds;
}

SceneFile parseScene(std::span<const uint8_t> inflated, bool keepTrailing) {
    return StructureReader(inflated, keepTrailing).read();
}

size_t pngStreamLength(std::span<const uint8_t> data) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) return 0;
    size_t at = 8;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 bytes besides the
    // data. After the signature, an IHDR with 13 data bytes and an empty IEND move at from 8 to 33
    // to 45, the length returned. Checksums are passed over, not compared.
    while (data.size() - at >= 12) {
        uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                          uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        // Subtracting on the right keeps the comparison from overflowing and at within the data.
        // The upper bound on length also lets 12 + length fit in 32 bits below.
        if (length > 0x7FFFFFFFu || length > data.size() - at - 12) return 0;
        bool end = std::memcmp(data.data() + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end) return at;
    }
    // The data ran out before an IEND chunk, so the image is incomplete.
    return 0;
}

} // namespace lantern
