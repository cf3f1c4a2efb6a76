// Large files inflate on a worker thread while the loader reads behind it.
// Whatever a file holds, the outcome must be the one of inflating first:
// the same graph with the same values, or the same error (code, offset,
// item and text).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "SceneFixtures.h"
#include "core/DemoContext.h"
#include "core/ValueOperators.h"

using namespace lantern;
using namespace lantern::test;

namespace {

// Long curves and strings: a few MB inflated, so the reader catches up
// with the inflate many times.
SceneFile bulkyScene(int operators) {
    SceneFile s = everyRecordKindScene();
    for (int i = 0; i < operators; ++i) {
        if (i % 3 == 0) {
            CurveRecord curve;
            curve.beforeMode = i % 4, curve.afterMode = (i + 1) % 4;
            curve.keys.resize(500 + size_t(i % 7));
            for (size_t k = 0; k < curve.keys.size(); ++k) {
                curve.keys[k].time = float(k) * 0.25f;
                curve.keys[k].value = float((i * 13 + int(k) * 7) % 31) * 0.5f;
                curve.keys[k].tension = float(k % 5) * 0.1f;
                curve.keys[k].inKind = curve.keys[k].outKind = static_cast<uint8_t>(k % 4);
            }
            s.main.roots.push_back(floatAnimated(curve));
        } else if (i % 3 == 1) {
            OperatorRecord text;
            text.typeId = 104;
            text.params = {ParamRecord::constantText(std::string(3000 + size_t(i % 50), char('a' + i % 26)))};
            s.main.roots.push_back(text);
        } else {
            s.main.roots.push_back(floatConstant(float(i) * 0.75f));
        }
    }
    return s;
}

void describeOperator(std::ostream& out, Operator* op, const std::map<Operator*, int32_t>& ids, int depth) {
    out << op->typeId();
    if (auto* f = dynamic_cast<FloatOperator*>(op)) {
        float v = f->getValue();
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        out << " f" << bits;
    }
    if (auto* s = dynamic_cast<StringOperator*>(op)) {
        const SimpleString& text = s->getValue();
        out << " s" << (text.text() ? text.text() : "(none)");
    }
    out << " in[";
    for (int32_t i = 0; i < op->inputs.size(); ++i) {
        auto it = ids.find(op->inputs[i]);
        out << (it == ids.end() ? -1 : it->second) << ",";
    }
    out << "]";
    if (depth < 4)
        for (int i = 0; i < op->parameterCount(); ++i) {
            out << " (";
            describeOperator(out, op->parameter(i), ids, depth + 1);
            out << ")";
        }
}

// The loaded graph as text: every item with its type, inputs and values,
// the roots, the timeline and the settings binding.
std::string describe(const Demo& demo) {
    std::map<Operator*, int32_t> ids;
    for (int32_t id = 1; id <= demo.itemCount(); ++id)
        ids[demo.item(id)] = id;
    std::ostringstream out;
    out << "items " << demo.itemCount() << " roots " << demo.roots.size() << " loading "
        << (demo.loadingRoot ? demo.loadingRoot->typeId() : -1) << " total " << demo.progressTotal << " size "
        << demo.inflatedSize << "\n";
    for (int32_t id = 1; id <= demo.itemCount(); ++id) {
        out << id << ": ";
        describeOperator(out, demo.item(id), ids, 0);
        out << "\n";
    }
    for (const Track& track : demoContext().tracks) {
        out << "track";
        for (const auto& clip : track.clips)
            out << " " << ids[clip->target] << "@" << clip->start << "-" << clip->end << "/" << clip->offset
                << "x" << clip->scale;
        out << "\n";
    }
    out << "settings";
    for (int32_t id : demo.settingsBinding)
        out << " " << id;
    out << " targets " << demo.renderTargetTable.size() << "\n";
    return out.str();
}

// What a load ends in: the described graph, or the error in full.
std::string outcome(const std::function<std::unique_ptr<Demo>()>& load) {
    try {
        auto demo = load();
        return describe(*demo);
    } catch (const FormatError& e) {
        return std::string("error [") + errorCodeName(e.code()) + "] at " + std::to_string(e.offset()) +
               " item " + std::to_string(e.item()) + ": " + e.what();
    }
}

LoadOptions inflateFirst() {
    LoadOptions o;
    o.overlapFrom = SIZE_MAX;
    return o;
}

LoadOptions overlapped() {
    LoadOptions o;
    o.overlapFrom = 0;
    return o;
}

// Inflated bytes handed out as sparingly as possible: each wait gets just
// the bytes asked for. Bytes not yet handed out hold a filler, so a read
// past them would see other values and the outcome would differ.
class TrickleSource : public ByteSource {
  public:
    explicit TrickleSource(std::vector<uint8_t> bytes)
        : bytes_(std::move(bytes)), block_(std::max<size_t>(bytes_.size(), 1), 0xA5) {}
    ByteReader reader() { return ByteReader(block_.data(), 0, *this); }
    size_t waitFor(size_t want, bool& complete) override {
        const size_t upTo = std::min(want, bytes_.size());
        if (upTo > given_) std::memcpy(block_.data() + given_, bytes_.data() + given_, upTo - given_);
        given_ = std::max(given_, upTo);
        ++waits;
        complete = given_ == bytes_.size();
        return given_;
    }
    int waits = 0;

  private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> block_;
    size_t given_ = 0;
};

// Threads of the process once a first worker has come and gone: tools that
// watch threads (a sanitizer's runtime) start their own helper with it.
int threadCount() {
    static const bool warmed = [] {
        outcome([] { return loadDemo(writeSceneFile(SceneFile{}), overlapped()); });
        return true;
    }();
    (void)warmed;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

std::vector<uint8_t> mutated(const std::vector<uint8_t>& good, std::mt19937& rng) {
    std::vector<uint8_t> data = good;
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 0) {
        data.resize(rng() % data.size());
    } else {
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            const size_t at = rng() % data.size();
            data[at] = kind == 1 ? static_cast<uint8_t>(rng()) : kind == 2 ? 0xFF : uint8_t(data[at] ^ 0x80);
        }
    }
    return data;
}

} // namespace

// Bytes that arrive one request at a time give what the finished bytes
// give, for sound files and damaged ones alike.
TEST(OverlappedLoad, ReadingBytesAsTheyArriveMatchesReadingThemWhole) {
    const std::vector<uint8_t> good = serializeScene(everyRecordKindScene());
    std::mt19937 rng(4242);
    int errors = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::vector<uint8_t> data = round == 0 ? good : mutated(good, rng);
        const std::string whole = outcome([&] { return loadInflatedDemo(data, {}); });
        TrickleSource source(data);
        const std::string trickled = outcome([&] { return loadDemoFromReader(source.reader(), {}); });
        ASSERT_EQ(trickled, whole) << "round " << round;
        if (round == 0) {
            EXPECT_GT(source.waits, 20); // the bytes really came in small pieces
        }
        errors += whole.rfind("error", 0) == 0;
    }
    EXPECT_GT(errors, 100);
    EXPECT_LT(errors, 1500);
}

// The real worker against inflating first, over damaged inflated data and
// damaged zlib streams; no thread outlives its load.
TEST(OverlappedLoad, TheWorkerGivesTheOutcomeOfInflatingFirst) {
    const int threadsBefore = threadCount();
    const std::vector<uint8_t> good = serializeScene(everyRecordKindScene());
    const std::vector<uint8_t> goodFile = compressScene(good);
    std::mt19937 rng(99);
    std::map<std::string, int> codes;
    for (int round = 0; round < 1200; ++round) {
        std::vector<uint8_t> file;
        if (round % 2 == 0) {
            file = compressScene(round == 0 ? good : mutated(good, rng));
        } else {
            file = goodFile;
            file[rng() % file.size()] = static_cast<uint8_t>(rng());
            if (rng() % 3 == 0) file.resize(rng() % file.size());
        }
        const std::string first = outcome([&] { return loadDemo(file, inflateFirst()); });
        const std::string beside = outcome([&] { return loadDemo(file, overlapped()); });
        ASSERT_EQ(beside, first) << "round " << round;
        codes[first.substr(0, first.find(']') + 1)]++;
    }
    EXPECT_GT(codes["error [inflate]"], 100);
    EXPECT_GT(codes.size(), 4u);
    EXPECT_EQ(threadCount(), threadsBefore);
}

// Several MB, so the reader waits for the inflate again and again: the
// same graph, and damage late in the stream still wins over damage the
// reader met early.
TEST(OverlappedLoad, LargeFilesLoadTheSameAndLateStreamDamageWins) {
    const std::vector<uint8_t> inflated = serializeScene(bulkyScene(1500));
    ASSERT_GT(inflated.size(), size_t(4) << 20);
    const std::vector<uint8_t> file = compressScene(inflated, 6);
    LoadPhaseTimes phases;
    LoadOptions options = overlapped();
    options.phases = &phases;
    const std::string first = outcome([&] { return loadDemo(file, inflateFirst()); });
    ASSERT_EQ(first.rfind("items 1512 roots 1507 ", 0), 0u) << first.substr(0, 200);
    EXPECT_EQ(outcome([&] { return loadDemo(file, options); }), first);
    EXPECT_GT(phases.inflate, 0);

    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> file;
        ErrorCode code;
    };
    const size_t kLimit = inflated.size() + (size_t(1) << 20);
    const Case cases[] = {
        // An unknown type near the start, and the stream cut far
        // behind it: the cut is what inflating first reports.
        {"bad type, then a cut stream",
         [&] {
             std::vector<uint8_t> bad = inflated;
             const int32_t nine = 9;
             std::memcpy(bad.data() + 4 + 4 + 4 + 4, &nine, 4);
             std::vector<uint8_t> f = compressScene(bad, 6);
             f.resize(f.size() * 3 / 4);
             return f;
         },
         ErrorCode::Inflate},
        {"cut stream",
         [&] { return std::vector<uint8_t>(file.begin(), file.begin() + long(file.size() / 2)); },
         ErrorCode::Inflate},
        {"damaged checksum",
         [&] {
             std::vector<uint8_t> f = file;
             f.back() ^= 0x01;
             return f;
         },
         ErrorCode::Inflate},
        {"trailing bytes past the limit",
         [&] {
             std::vector<uint8_t> padded = inflated;
             padded.resize(kLimit + 1, 0);
             return compressScene(padded, 1);
         },
         ErrorCode::TooLarge},
    };
    const int threadsBefore = threadCount();
    auto both = [&](const std::vector<uint8_t>& damaged) {
        LoadOptions first = inflateFirst(), beside = overlapped();
        first.inflateLimit = beside.inflateLimit = kLimit;
        const std::string expected = outcome([&] { return loadDemo(damaged, first); });
        EXPECT_EQ(outcome([&] { return loadDemo(damaged, beside); }), expected);
        return expected;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = both(c.file());
        EXPECT_EQ(expected.rfind(std::string("error [") + errorCodeName(c.code) + "]", 0), 0u) << expected;
    }
    // Damage anywhere in the stream, so that some falls where the worker
    // hands a piece over: zlib must stop at the same input offset.
    std::mt19937 rng(5);
    for (int round = 0; round < 16; ++round) {
        std::vector<uint8_t> damaged = file;
        damaged[2 + rng() % (damaged.size() - 2)] ^= static_cast<uint8_t>(1 + rng() % 255);
        SCOPED_TRACE(round);
        both(damaged);
    }
    EXPECT_EQ(threadCount(), threadsBefore);
}
