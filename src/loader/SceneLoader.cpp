/*
 * Builds a Demo from scene bytes: the load functions inflate where needed and meet in
 * loadFromReader, which runs one SceneLoader over a new Demo. The loader reads in file order and
 * numbers operators as they come; connections, links, clips and the settings binding then find
 * operators by those numbers. The cycle check runs between linking a section and the first update
 * of its graph. Clips go to the process-wide demoContext(), not into the Demo, so the Demo's
 * destructor resets the timeline there. Failures leave as exceptions, and the operators read so
 * far go with the Demo.
 */
#include "loader/SceneLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/ByteReader.h"
#include "core/DemoContext.h"
#include "core/FrameBudget.h"
#include "core/GraphWalk.h"
#include "core/MemoryBudget.h"
#include "core/ValueOperators.h"
#include "loader/OperatorFactory.h"
#include "scenefile/SceneFormat.h"
#include "scenefile/TypeTable.h"

namespace lantern {

Demo::Demo() = default;

// A failed load comes through here too, as the Demo exists before the first operator is read. The
// timeline is shared by the process, so destroying an older demo after loading a newer one would
// reset the newer one's timeline; destroy the old one first.
Demo::~Demo() {
    // The timeline points at operators this demo owns.
    demoContext().resetTimeline();
    roots.clear();
    // Children before parents is not needed: operators only unregister
    // themselves from process-wide lists when destroyed.
    owned.clear();
}

namespace {

constexpr size_t kMinOperatorBytes = 8; // type id and child count
constexpr size_t kClipBytes = 20;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Serves one load: its flags run from not started to finished and are not set back. It keeps
// references to the options and the demo, which must outlive it.
class SceneLoader {
  public:
    SceneLoader(const ByteReader& reader, const LoadOptions& options, Demo& demo)
        : reader_(reader), options_(options), demo_(demo) {}

    void load() {
        readLoadingScreen();
        readMainSection();
    }

  private:
    // --- progress ---

    float progressFraction() const {
        if (finished_) return 1.0f;
        if (!started_) return 0.0f;
        // Reading is worth 0.3 and precomputing 0.7. With a total of 1000 bytes, offset 500 gives
        // 0.15; with all 1000 read and root index 5 of 10 next, it is 0.3 + 0.35 = 0.65.
        double p =
            demo_.progressTotal == 0 ? 0.0 : 0.3 * double(reader_.offset()) / double(demo_.progressTotal);
        if (precomputing_ && !demo_.roots.empty())
            p += 0.7 * double(precomputeIndex_) / double(demo_.roots.size());
        // The total comes from the file and may be too small: 400 bytes read against a total of
        // 100 gives 1.2, shown as 0.99999 because loading is not over.
        if (p >= 1.0) return 0.99999f;
        return static_cast<float>(p);
    }

    void progressFrame() {
        float p = progressFraction();
        lastFraction_ = p;
        if (!options_.progress) return;
        if (options_.progressInterval > 0) {
            const double now = steadySeconds();
            // drawnProgress_ lets the first step through and finished_ the last, whatever the
            // clock says. With an interval of 0.033, a step 0.010 after the last frame is skipped.
            if (drawnProgress_ && !finished_ && now - lastProgressDrawn_ < options_.progressInterval) return;
            drawnProgress_ = true;
        }
        if (demo_.loadingRoot) {
            // The loading screen's graph sees the progress as its time.
            for (FloatOperator* receiver : loadingGlobalReceivers_)
                receiver->setValue(p);
            for (FloatOperator* receiver : loadingLocalReceivers_)
                receiver->setValue(p);
            demo_.loadingRoot->update();
        }
        const double start = options_.phases ? steadySeconds() : 0.0;
        options_.progress(p, demo_.loadingRoot);
        // The interval runs from the end of the frame: when drawing a frame
        // takes longer than the interval, loading still gets the interval
        // between two frames.
        if (options_.progressInterval > 0) lastProgressDrawn_ = steadySeconds();
        if (options_.phases) {
            options_.phases->progressFrames += steadySeconds() - start;
            ++options_.phases->progressFrameCount;
        }
    }

    // --- sections ---

    void readLoadingScreen() {
        // The first int32 is either the marker or already the main section's progress total.
        // Without the marker the reader goes back to 0 so that readMainSection reads those four
        // bytes again.
        if (reader_.has(4) && reader_.readInt32("section marker") == kLoadingScreenMarker) {
            readOperatorList(nullptr);
            readConnections();
            linkAll();
            checkAcyclic();
            if (!roots_.empty()) demo_.loadingRoot = roots_.front();
            // The loading screen keeps its own receivers; the main section's
            // time must not reach them, nor theirs the main section.
            auto& ctx = demoContext();
            loadingGlobalReceivers_.assign(ctx.globalTimeReceivers.begin(), ctx.globalTimeReceivers.end());
            loadingLocalReceivers_.assign(ctx.localTimeReceivers.begin(), ctx.localTimeReceivers.end());
            ctx.globalTimeReceivers.clear();
            ctx.localTimeReceivers.clear();
            roots_.clear();
            // Main-section ids start again at 1, so the loading screen's operators leave the
            // table; demo_.owned keeps them alive for the progress frames still to come.
            demo_.items.clear();
            lastItemId_ = 0;
        } else {
            reader_.seek(0);
        }
    }

    void readMainSection() {
        progressFrame();
        demo_.progressTotal = reader_.readInt32("progress total");
        started_ = true;
        readRenderTargetTable();
        progressFrame();
        readOperatorList(nullptr);
        progressFrame();
        readConnections();
        progressFrame();
        linkAll();
        checkAcyclic();
        progressFrame();
        readTracks();
        readSettingsBinding();
        // The rest of a file still inflating must arrive, and inflate
        // cleanly, before anything is brought up to date.
        demo_.inflatedSize = reader_.size();
        demo_.lastItemId = lastItemId_;
        demo_.roots = roots_;
        progressFrame();
        demoContext().setTime(0.0f);
        if (options_.precompute) {
            const double start = options_.phases ? steadySeconds() : 0.0;
            precomputing_ = true;
            // The whole precompute is bounded as one frame is: roots that
            // redraw a long chain each cannot multiply it by their number.
            beginFrameWork();
            for (size_t i = 0; i < demo_.roots.size(); ++i) {
                precomputeIndex_ = static_cast<int32_t>(i);
                progressFrame();
                try {
                    demo_.roots[i]->update();
                } catch (const BudgetExceeded& e) {
                    // The file has been read by now, so the error has no offset; it names the root
                    // being updated, whichever operator under it ran over the budget.
                    throw FormatError(ErrorCode::OverBudget, FormatError::kNoOffset, e.what(),
                                      itemOf(demo_.roots[i]));
                }
            }
            if (options_.phases) options_.phases->precompute = steadySeconds() - start;
        }
        started_ = false;
        finished_ = true;
        progressFrame();
    }

    void readRenderTargetTable() {
        int32_t n = reader_.readCount("render target count", 12);
        for (int32_t i = 0; i < n; ++i) {
            std::array<int32_t, 3> entry{};
            for (auto& v : entry)
                v = reader_.readInt32("render target entry");
            demo_.renderTargetTable.push_back(entry);
        }
    }

    // --- operators ---

    // An operator list: each operator's record, then its own children.
    // Iterative, so a tree may be as deep as the operator limit allows.
    void readOperatorList(Operator* parent) {
        struct OpenList {
            Operator* parent;
            int32_t left;
        };
        // A stack of open lists, where left counts the operators still to read. For the values 2,
        // A, 1, A1, 0, B, 0: the list of 2 opens, A is read, its list of 1 opens, A1 goes to A and
        // opens nothing, A's list is popped and B becomes the second root. The ids are A 1, A1 2,
        // B 3.
        std::vector<OpenList> open;
        auto openList = [&](Operator* owner) {
            size_t at = reader_.offset();
            int32_t n = reader_.readInt32("operator count");
            if (n < 1) return; // zero or negative: an empty list
            // Each operator takes at least 8 bytes, so a count of 1000 with 7999 bytes left is
            // refused before any of them is made.
            if (!reader_.has(static_cast<size_t>(n) * kMinOperatorBytes))
                reader_.failAt(at, ErrorCode::BadCount,
                               "expected an operator count that fits the remaining " +
                                   std::to_string(reader_.remaining()) + " bytes, found " +
                                   std::to_string(n));
            open.push_back({owner, n});
        };
        openList(parent);
        while (!open.empty()) {
            if (open.back().left == 0) {
                open.pop_back();
                continue;
            }
            // The count and the owner are taken before openList below, which may put the child's
            // list on top of the stack.
            --open.back().left;
            Operator* owner = open.back().parent;
            Operator* op = readOperator();
            if (owner) {
                owner->addInput(op);
            } else {
                progressFrame();
                roots_.push_back(op);
            }
            openList(op);
        }
    }

    Operator* readOperator() {
        size_t at = reader_.offset();
        if (lastItemId_ >= kMaxOperatorsPerSection)
            reader_.failAt(at, ErrorCode::TooManyOperators, "expected at most 9999 operators in one section");
        // Ids count up from 1 in file order; connections and clips use these numbers.
        int32_t id = ++lastItemId_;
        int32_t typeId = reader_.readInt32("operator type id");
        std::unique_ptr<Operator> op = createOperator(typeId);
        if (!op) {
            const OperatorType* type = findOperatorType(typeId);
            // A type the table knows but this build cannot make is Unsupported; an id outside the
            // table or a parameter-only one is UnknownType.
            bool known = type && !type->parameterOnly;
            reader_.failAt(at, known ? ErrorCode::Unsupported : ErrorCode::UnknownType,
                           unknownTypeMessage(typeId));
        }
        Operator* raw = op.get();
        // Ownership passes to the Demo before the parameters are read, so a throw there still
        // releases the operator. raw stays valid, as only the unique_ptr moves.
        demo_.owned.push_back(std::move(op));
        demo_.items.set(id, raw);
        try {
            raw->readParameters(reader_);
        } catch (const FormatError& e) {
            // An error that already names an item keeps it; otherwise it gets this operator's id.
            throw e.item() ? e : e.withItem(id);
        } catch (const BudgetExceeded& e) {
            throw FormatError(ErrorCode::OverBudget, static_cast<int64_t>(at), e.what(), id);
        }
        return raw;
    }

    static std::string unknownTypeMessage(int32_t typeId) {
        const OperatorType* type = findOperatorType(typeId);
        if (!type) return "unknown operator type " + std::to_string(typeId);
        if (type->parameterOnly)
            return "type " + std::to_string(typeId) + " (" + type->name +
                   ") is made only as a parameter, not as an operator";
        return "operator type " + std::to_string(typeId) + " (" + type->name +
               ") is not supported by this build";
    }

    int32_t itemOf(const Operator* op) const {
        for (int32_t id = 1; id <= lastItemId_; ++id)
            if (demo_.items.get(id) == op) return id;
        return 0;
    }

    // --- wiring ---

    Operator* resolveAt(int32_t id, size_t at, const char* what) {
        Operator* op = demo_.items.get(id);
        if (!op)
            reader_.failAt(at, ErrorCode::BadItemId,
                           std::string(what) + " names item " + std::to_string(id) + ", which is " +
                               (id < 1 || id >= ItemTable::kSlots ? "outside 1..9999" : "empty"));
        return op;
    }

    void readConnections() {
        int32_t n = reader_.readCount("connection count", 12);
        size_t start = reader_.offset();
        // The table is read whole before any entry is applied.
        auto block = reader_.readBytes(static_cast<size_t>(n) * 12, "connection table");
        ByteReader table(block);
        for (int32_t i = 0; i < n; ++i) {
            // The table has its own reader, so start is added to give offsets into the inflated
            // data: with the table at 400, entry 2 is at 424, its source id at 428 and its
            // position at 432.
            size_t at = start + table.offset();
            int32_t targetId = table.readInt32("connection target");
            int32_t sourceId = table.readInt32("connection source");
            int32_t position = table.readInt32("connection position");
            Operator* target = resolveAt(targetId, at, "connection target");
            Operator* source = resolveAt(sourceId, at + 4, "connection source");
            if (position < 0)
                reader_.failAt(at + 8, ErrorCode::BadPosition,
                               "expected a connection position >= 0, found " + std::to_string(position));
            // Applied in file order, once all operators of the section exist, so an entry may name
            // a source read later than its target.
            target->insertInput(source, position);
        }
    }

    // Comes after the connections and hands each operator the full table, so it can look up an
    // item that stands later in the file.
    void linkAll() {
        for (int32_t id = 1; id <= lastItemId_; ++id) {
            Operator* op = demo_.items.get(id);
            if (!op) continue;
            try {
                op->link(demo_.items);
            } catch (const FormatError& e) {
                throw e.withItem(id);
            }
        }
    }

    // Invalidation and updates walk the graph without guards, so a cycle
    // would never end: reject it here, naming an item on it.
    void checkAcyclic() {
        std::vector<Operator*> starts;
        for (int32_t id = 1; id <= lastItemId_; ++id)
            forEachOwnedOperator(demo_.items.get(id), [&](Operator* op) { starts.push_back(op); });
        auto cycle = findDependentCycle(starts);
        if (cycle.empty()) return;
        // An operator on the cycle may have no id of its own, such as one owned by an item. The
        // first one with an id is named, and 0 stands when there is none.
        int32_t item = 0;
        for (Operator* op : cycle)
            for (int32_t id = 1; id <= lastItemId_ && !item; ++id)
                if (demo_.items.get(id) == op) item = id;
        throw FormatError(ErrorCode::Cycle, FormatError::kNoOffset,
                          "the operators form a cycle through their inputs (" + std::to_string(cycle.size()) +
                              " operators)",
                          item);
    }

    // --- timeline and settings ---

    void readTracks() {
        auto& ctx = demoContext();
        // Tracks follow one another, each led by its clip count, and a count of 0 ends them: 2,
        // clip, clip, 1, clip, 0 makes two tracks.
        while (true) {
            int32_t n = reader_.readCount("clip count", kClipBytes);
            if (n == 0) return;
            Track track;
            for (int32_t i = 0; i < n; ++i) {
                size_t at = reader_.offset();
                auto clip = std::make_unique<Clip>();
                clip->target = resolveAt(reader_.readInt32("clip target"), at, "clip target");
                clip->start = reader_.readFloat("clip start");
                clip->end = reader_.readFloat("clip end");
                clip->offset = reader_.readFloat("clip offset");
                clip->scale = reader_.readFloat("clip scale");
                clip->collectReceivers();
                track.clips.push_back(std::move(clip));
            }
            // A track enters the context only when complete; if a clip fails, its track is dropped
            // with its clips, and ~Demo resets the timeline holding the earlier ones.
            ctx.tracks.push_back(std::move(track));
            progressFrame();
        }
    }

    void readSettingsBinding() {
        size_t at = reader_.offset();
        int32_t n = reader_.readCount("settings binding count", 4);
        if (n == 0) return;
        // Entries 0 to 4 name float operators and entry 5 an array operator; later entries are
        // stored in settingsBinding but not resolved.
        if (n < 6)
            reader_.failAt(at, ErrorCode::BadBinding,
                           "expected a settings binding of 0 or at least 6 items, found " +
                               std::to_string(n));
        std::vector<std::pair<int32_t, size_t>> ids;
        for (int32_t i = 0; i < n; ++i) {
            size_t idAt = reader_.offset();
            ids.push_back({reader_.readInt32("settings binding item"), idAt});
            demo_.settingsBinding.push_back(ids.back().first);
        }
        const DisplaySettings& s = options_.settings;
        // Value k goes to the operator named by entry k, so this order is part of the file format.
        // The values are set before the precompute, which therefore runs with the display settings
        // in place.
        const float values[5] = {float(s.samples), s.aspectRatio, s.msLinear ? 1.0f : 0.0f, float(s.quality),
                                 s.vertexTextures ? 1.0f : 0.0f};
        for (int k = 0; k < 5; ++k) {
            Operator* op = resolveAt(ids[k].first, ids[k].second, "settings binding");
            auto* value = dynamic_cast<FloatOperator*>(op);
            if (!value)
                reader_.failAt(ids[k].second, ErrorCode::BadBinding,
                               "settings binding entry " + std::to_string(k) + " names item " +
                                   std::to_string(ids[k].first) + ", expected a float operator");
            value->setValue(values[k]);
        }
        Operator* audio = resolveAt(ids[5].first, ids[5].second, "settings binding");
        const OperatorType* type = findOperatorType(audio->typeId());
        if (!type || type->family != Family::Array)
            reader_.failAt(ids[5].second, ErrorCode::BadBinding,
                           "settings binding entry 5 names item " + std::to_string(ids[5].first) +
                               ", expected an array operator");
        demo_.audioTarget = audio;
    }

    ByteReader reader_;
    const LoadOptions& options_;
    Demo& demo_;
    std::vector<Operator*> roots_;
    int32_t lastItemId_ = 0;
    std::vector<FloatOperator*> loadingGlobalReceivers_, loadingLocalReceivers_;
    bool started_ = false, finished_ = false, precomputing_ = false;
    int32_t precomputeIndex_ = 0;
    float lastFraction_ = 0;
    bool drawnProgress_ = false;
    double lastProgressDrawn_ = 0;
};

} // namespace

std::vector<uint8_t> inflateSceneFile(std::span<const uint8_t> compressed, size_t limit) {
    return inflateScene(compressed, limit);
}

namespace {

std::unique_ptr<Demo> loadFromReader(const ByteReader& reader, const LoadOptions& options) {
    auto demo = std::make_unique<Demo>();
    const double start = steadySeconds();
    SceneLoader loader(reader, options, *demo);
    loader.load(); // on a throw, the demo and every operator it made are released
    // The whole time less the precompute: 2.0 s in all with 1.5 s of precompute leaves 0.5. Hand
    // in a fresh LoadPhaseTimes for each load, as the progress frame figures are added to, not
    // set.
    if (options.phases) options.phases->build = steadySeconds() - start - options.phases->precompute;
    return demo;
}

// The inflate on a worker, the reading here right behind it. The result
// and every error are those of inflating first: an inflate that fails
// wins over whatever the reading met in the bytes before the damage.
std::unique_ptr<Demo> loadOverlapped(InflateStream& stream, const LoadOptions& options) {
    std::unique_ptr<Demo> demo;
    try {
        demo = loadFromReader(stream.reader(), options);
        stream.finish();
    } catch (...) {
        // Holds a demo only when finish() threw after a complete load; it is released before the
        // error leaves.
        demo.reset();
        if (stream.failed()) stream.finish(); // throws the inflate's error
        throw;
    }
    if (options.phases) {
        options.phases->inflate = stream.inflateSeconds();
        // Time spent waiting for bytes is not reading: 0.8 with 0.5 waited leaves 0.3. The max
        // keeps the result from falling below 0.
        options.phases->build = std::max(0.0, options.phases->build - stream.waitSeconds());
    }
    return demo;
}

} // namespace

// Input of overlapFrom bytes or more goes to loadOverlapped; when start gives no stream, the load
// falls back to inflating first.
std::unique_ptr<Demo> loadDemo(std::span<const uint8_t> compressed, const LoadOptions& options) {
    // The inflated bytes are released once read: operators keep what they need.
    if (compressed.size() >= options.overlapFrom)
        if (auto stream = InflateStream::start(compressed, options.inflateLimit))
            return loadOverlapped(*stream, options);
    const double start = steadySeconds();
    InflatedBytes data = inflateSceneBytes(compressed, options.inflateLimit);
    if (options.phases) options.phases->inflate = steadySeconds() - start;
    return loadFromReader(ByteReader(data.span()), options);
}

std::unique_ptr<Demo> loadDemoFromReader(const ByteReader& reader, const LoadOptions& options) {
    return loadFromReader(reader, options);
}

std::unique_ptr<Demo> loadInflatedDemo(std::span<const uint8_t> data, const LoadOptions& options) {
    return loadFromReader(ByteReader(data), options);
}

std::unique_ptr<Demo> loadDemoFile(const std::string& path, const LoadOptions& options) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot open the file");
    // The extra parentheses keep this from being parsed as a function declaration. Reaching the
    // end of the file does not set bad(), so an empty file passes on to loadDemo as zero bytes.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot read the file");
    return loadDemo(bytes, options);
}

} // namespace lantern
