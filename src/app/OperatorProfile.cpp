/*
 * Splits each frame's time among nested operator calls and turns the sums into a report, as a text
 * table or JSON. The profiler keeps a stack of open calls; each enter or leave charges the time
 * since the last mark to the call on top before the stack changes, so self times never overlap.
 * With timer queries the GL commands are cut at the same boundaries, and each stretch's owner is
 * noted until the results arrive at the end of the frame. Calls go beginFrame, paired enter and
 * leave, endFrame; summariseProfile then averages the sums for the two formatters.
 */
#include "app/OperatorProfile.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/Assert.h"
#include "scenefile/TypeTable.h"

namespace lantern {

namespace {

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A type id missing from the table still gets a readable name, such as "type 77".
std::string typeName(const Operator& op) {
    const OperatorType* type = findOperatorType(op.typeId());
    return type ? type->name : "type " + std::to_string(op.typeId());
}

// The format must hold exactly one conversion, for a double; the text is cut at 63 characters.
std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Milliseconds with enough digits for a JSON reader.
std::string jsonMs(double ms) {
    return printed("%.6f", ms);
}

} // namespace

const char* profileTimingName(ProfileTiming timing) {
    switch (timing) {
    case ProfileTiming::TimerQueries:
        return "timer queries";
    case ProfileTiming::Synchronised:
        return "synchronised";
    case ProfileTiming::CpuOnly:
        break;
    }
    return "cpu";
}

FrameProfiler::FrameProfiler(bool gl, Clock clock)
    : gl_(gl), timing_(gl ? ProfileTiming::TimerQueries : ProfileTiming::CpuOnly),
      clock_(clock ? clock : steadyNanoseconds) {}

// Only the synchronised mode gets a finish_; in the others it stays empty, which is how now()
// knows not to wait for GL.
FrameProfiler::FrameProfiler(ProfileTiming timing, Clock clock, Finish finish)
    : gl_(timing == ProfileTiming::TimerQueries), timing_(timing), clock_(clock ? clock : steadyNanoseconds) {
    if (timing == ProfileTiming::Synchronised) finish_ = finish ? finish : [] { glFinish(); };
}

int64_t FrameProfiler::now() {
    // Waits before the clock is read, so GL work issued so far falls into the time of the operator
    // that is still on top.
    if (finish_) finish_();
    return clock_();
}

FrameProfiler::~FrameProfiler() = default;

void FrameProfiler::beginFrame() {
    LANTERN_ASSERT(!inFrame_, "beginFrame twice");
    inFrame_ = true;
    open_.clear();
    frameStart_ = mark_ = now();
    if (gl_) {
        stretchOwners_.clear();
        // The first stretch has no owner: commands issued before any operator is entered count for
        // the frame alone. Each timers_.begin needs one push to stretchOwners_, or the results
        // would be matched to the wrong operators.
        timers_.begin();
        stretchOwners_.push_back(nullptr);
    }
}

void FrameProfiler::endFrame() {
    LANTERN_ASSERT(inFrame_, "endFrame without beginFrame");
    // Read before the queries are ended and collected, so the wait for the GPU's results is not
    // part of the frame's CPU time.
    const int64_t now = this->now();
    inFrame_ = false;
    frameCpu_ += now - frameStart_;
    frameTimes_.push_back(now - frameStart_);
    ++frames_;
    if (!gl_) return;
    timers_.end();
    const std::vector<uint64_t> stretches = timers_.collect();
    for (size_t i = 0; i < stretches.size() && i < stretchOwners_.size(); ++i) {
        const auto ns = static_cast<int64_t>(stretches[i]);
        // Every stretch adds to the frame's GL time, owned or not, so the operators' sums can come
        // to less than the frame's.
        frameGl_ += ns;
        if (stretchOwners_[i]) stretchOwners_[i]->gl += ns;
    }
}

int64_t FrameProfiler::frameCpuMedian() const {
    if (frameTimes_.empty()) return 0;
    // Sorts a copy, which leaves the recorded times in frame order. An even count takes the mean
    // of the middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    std::vector<int64_t> sorted = frameTimes_;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// Adds the time since mark_ to the top call, under that call's own phase. With no call open the
// time belongs to the frame only. The caller has to move mark_ on afterwards, or the same time
// would be charged twice.
void FrameProfiler::charge(int64_t now) {
    if (open_.empty()) return;
    Open& top = open_.back();
    (top.phase == ProfilePhase::Update ? top.tally->updateSelf : top.tally->drawSelf) += now - mark_;
}

// GL runs one elapsed-time query at a time, so the old one ends before the next begins. Call this
// after the stack has changed, since the new top becomes the owner.
void FrameProfiler::nextStretch() {
    timers_.end();
    timers_.begin();
    stretchOwners_.push_back(open_.empty() ? nullptr : open_.back().tally);
}

// Charges the caller up to this moment, then makes op the top. If A enters at 0 and calls B from
// 10 to 25 and leaves at 30, with no query cost, A has 10 + 5 = 15 of its own and 30 inclusive,
// and B has 15 of both.
void FrameProfiler::enter(const Operator& op, ProfilePhase phase) {
    if (!inFrame_) return;
    const int64_t now = this->now();
    charge(now);
    // open_ and stretchOwners_ keep pointers to this entry, so the map must be one whose elements
    // stay in place while it grows.
    OperatorTally& tally = tallies_[&op];
    ++tally.calls;
    ++tally.depth;
    open_.push_back({&tally, phase, now});
    if (gl_) nextStretch();
    // Read again: the queries take time of their own, charged to nobody.
    mark_ = gl_ ? clock_() : now;
}

void FrameProfiler::leave() {
    // A leave outside a frame, or with nothing open, does nothing.
    if (!inFrame_ || open_.empty()) return;
    const int64_t now = this->now();
    charge(now);
    // Copied because the pop destroys the entry. If an operator enters at 0 and again at 5, then
    // leaves at 8 and 12, the first leave brings depth to 1 and adds nothing, and the second adds
    // the whole 12.
    const Open closing = open_.back();
    open_.pop_back();
    // A call nested in a call of the same operator is inside its time already.
    if (--closing.tally->depth == 0) closing.tally->inclusive += now - closing.start;
    if (gl_) nextStretch();
    mark_ = gl_ ? clock_() : now;
}

// Fills the measured part of the report and replaces its rows. The file, the time range and the
// picture size are not touched; they are for the caller to set.
void summariseProfile(const FrameProfiler& profiler,
                      const std::unordered_map<const Operator*, OperatorIdentity>& identities,
                      ProfileReport& report) {
    // At least 1, so a run without frames gives zeros and no division by zero. For example,
    // 3,000,000 ns over 2 frames is 1.5 ms per frame.
    const double frames = double(std::max<int64_t>(profiler.frames(), 1));
    const auto perFrameMs = [&](int64_t ns) { return double(ns) / 1e6 / frames; };
    report.frames = profiler.frames();
    report.gl = profiler.measuresGl();
    report.timing = profiler.timing();
    report.frameCpuMs = perFrameMs(profiler.frameCpu());
    // Already the time of a single frame, so it is converted to milliseconds but not divided by
    // the frame count.
    report.frameCpuMedianMs = double(profiler.frameCpuMedian()) / 1e6;
    report.frameGlMs = report.gl ? perFrameMs(profiler.frameGl()) : 0;
    report.rows.clear();
    for (const auto& [op, tally] : profiler.tallies()) {
        ProfileRow row;
        // An operator without an identity still gets a row, with the name and item a new
        // ProfileRow starts with.
        if (auto it = identities.find(op); it != identities.end()) {
            row.name = it->second.name;
            row.item = it->second.item;
        }
        row.type = typeName(*op);
        row.updateMs = perFrameMs(tally.updateSelf);
        row.drawMs = perFrameMs(tally.drawSelf);
        row.cpuMs = perFrameMs(tally.updateSelf + tally.drawSelf);
        // Inclusive time is CPU time only, whereas totalMs below adds GL time to the operator's
        // own CPU time.
        row.inclusiveMs = perFrameMs(tally.inclusive);
        row.glMs = report.gl ? perFrameMs(tally.gl) : 0;
        row.totalMs = perFrameMs(tally.updateSelf + tally.drawSelf + (report.gl ? tally.gl : 0));
        row.calls = double(tally.calls) / frames;
        report.rows.push_back(std::move(row));
    }
    // Costliest first; ties by item id, so the order is the same every run.
    std::sort(report.rows.begin(), report.rows.end(), [](const ProfileRow& a, const ProfileRow& b) {
        if (a.totalMs != b.totalMs) return a.totalMs > b.totalMs;
        return a.item < b.item;
    });
    // These are the ten rows with the highest total, which need not be the ten with the most CPU
    // time. The shares are fractions: 6 ms of an 8 ms frame is 0.75. A frame time of 0 gives a
    // share of 0.
    double cpu = 0, gl = 0;
    for (size_t i = 0; i < report.rows.size() && i < 10; ++i) {
        cpu += report.rows[i].cpuMs;
        gl += report.rows[i].glMs;
    }
    report.topTenCpuShare = report.frameCpuMs > 0 ? cpu / report.frameCpuMs : 0;
    report.topTenGlShare = report.frameGlMs > 0 ? gl / report.frameGlMs : 0;
}

std::string formatProfileText(const ProfileReport& report, size_t top) {
    std::string out;
    char line[512];
    // A range that does not reach past its start stands for a single frame, so the heading gives
    // one time and no count.
    if (report.to <= report.from)
        std::snprintf(line, sizeof line, "lantern profile: %s, the frame at %.3f s, %dx%d\n",
                      report.file.c_str(), report.from, report.width, report.height);
    else
        std::snprintf(line, sizeof line, "lantern profile: %s, %lld frames from %.3f s to %.3f s, %dx%d\n",
                      report.file.c_str(), (long long)report.frames, report.from, report.to, report.width,
                      report.height);
    out += line;
    if (report.timing == ProfileTiming::Synchronised)
        std::snprintf(line, sizeof line,
                      "frame: %.3f ms (median %.3f ms); timing synchronised: GL work finished (glFinish) at "
                      "every operator boundary,\nso each operator's CPU time holds the GL work it issued\n",
                      report.frameCpuMs, report.frameCpuMedianMs);
    else if (report.gl)
        std::snprintf(line, sizeof line,
                      "frame: CPU %.3f ms (median %.3f ms), GL %.3f ms (means per frame); timing by GL timer "
                      "queries\n",
                      report.frameCpuMs, report.frameCpuMedianMs, report.frameGlMs);
    else
        std::snprintf(
            line, sizeof line,
            "frame: CPU %.3f ms (median %.3f ms); GL time not measured: this GL has no timer queries\n",
            report.frameCpuMs, report.frameCpuMedianMs);
    out += line;
    out += "times are each operator's own (self), in ms per frame; incl adds the operators it called;\n"
           "sorted by total = CPU + GL\n\n";
    std::snprintf(line, sizeof line, "%4s  %-24s %-20s %5s %9s %9s %9s %9s %9s %9s %7s\n", "#", "operator",
                  "type", "item", "update", "draw", "CPU", "GL", "total", "incl", "calls");
    out += line;
    const size_t shown = top == 0 ? report.rows.size() : std::min(top, report.rows.size());
    for (size_t i = 0; i < shown; ++i) {
        const ProfileRow& r = report.rows[i];
        const std::string name = r.name.empty() ? "-" : r.name;
        // Formatted ahead of the row so that a dash can take the number's place; eight spaces and
        // the dash fill the same nine columns.
        const std::string gl = report.gl ? printed("%9.3f", r.glMs) : std::string(8, ' ') + "-";
        std::snprintf(line, sizeof line, "%4zu  %-24s %-20s %5d %9.3f %9.3f %9.3f %s %9.3f %9.3f %7.1f\n",
                      i + 1, name.c_str(), r.type.c_str(), r.item, r.updateMs, r.drawMs, r.cpuMs, gl.c_str(),
                      r.totalMs, r.inclusiveMs, r.calls);
        out += line;
    }
    // Says how many rows were cut: 25 rows with top at 20 report 5 more.
    if (shown < report.rows.size()) {
        std::snprintf(line, sizeof line, "      ... %zu more (--top 0 lists all)\n",
                      report.rows.size() - shown);
        out += line;
    }
    if (report.gl)
        std::snprintf(line, sizeof line,
                      "\ntop ten: %.1f %% of the frame's CPU time, %.1f %% of its GL time\n",
                      100 * report.topTenCpuShare, 100 * report.topTenGlShare);
    else
        std::snprintf(line, sizeof line, "\ntop ten: %.1f %% of the frame's CPU time\n",
                      100 * report.topTenCpuShare);
    out += line;
    return out;
}

// Holds every row, with no limit like the table's. GL figures that were not measured are written
// as null, so a reader can tell them from a measured 0, and the top-ten shares stay fractions
// where the table prints percentages.
std::string formatProfileJson(const ProfileReport& report) {
    std::string out = "{\n";
    out += "  \"file\": " + jsonString(report.file) + ",\n";
    out += "  \"frames\": " + std::to_string(report.frames) + ",\n";
    out += "  \"from\": " + printed("%.6f", report.from) + ",\n";
    out += "  \"to\": " + printed("%.6f", report.to) + ",\n";
    out += "  \"width\": " + std::to_string(report.width) + ",\n";
    out += "  \"height\": " + std::to_string(report.height) + ",\n";
    out += std::string("  \"glTimerQueries\": ") + (report.gl ? "true" : "false") + ",\n";
    out += std::string("  \"timing\": ") + jsonString(profileTimingName(report.timing)) + ",\n";
    out += "  \"frameCpuMs\": " + jsonMs(report.frameCpuMs) + ",\n";
    out += "  \"frameCpuMedianMs\": " + jsonMs(report.frameCpuMedianMs) + ",\n";
    out += "  \"frameGlMs\": " + (report.gl ? jsonMs(report.frameGlMs) : std::string("null")) + ",\n";
    out += "  \"topTenCpuShare\": " + printed("%.6f", report.topTenCpuShare) + ",\n";
    out +=
        "  \"topTenGlShare\": " + (report.gl ? printed("%.6f", report.topTenGlShare) : std::string("null")) +
        ",\n";
    out += "  \"operators\": [";
    for (size_t i = 0; i < report.rows.size(); ++i) {
        const ProfileRow& r = report.rows[i];
        // The comma goes before each object but the first, which leaves none after the last.
        out += i ? ",\n    {" : "\n    {";
        out += "\"name\": " + jsonString(r.name) + ", \"type\": " + jsonString(r.type) +
               ", \"item\": " + std::to_string(r.item) + ", \"updateMs\": " + jsonMs(r.updateMs) +
               ", \"drawMs\": " + jsonMs(r.drawMs) + ", \"cpuMs\": " + jsonMs(r.cpuMs) +
               ", \"glMs\": " + (report.gl ? jsonMs(r.glMs) : std::string("null")) +
               ", \"totalMs\": " + jsonMs(r.totalMs) + ", \"inclusiveMs\": " + jsonMs(r.inclusiveMs) +
               ", \"callsPerFrame\": " + printed("%.3f", r.calls) + "}";
    }
    // Without rows the bracket closes at once, giving "operators": [] on one line.
    out += report.rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace lantern
