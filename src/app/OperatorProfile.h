#pragma once
// The measuring behind `lantern profile`: a FrameProfiler installed as the
// process's operator profiler takes the time of every measured update,
// render and draw between beginFrame and endFrame, and a report names the
// operators and sorts them by cost.
//
// Time is attributed exclusively: while an operator's update pulls an
// input's update, the clock runs for the input, not for the caller, so
// the operators' own times of a frame add up to at most the frame's time.
// The inclusive time (the call and everything it called) is kept beside
// it. GL time comes from timer queries: every enter and leave ends one
// query stretch and starts the next, owned by the operator then on top,
// so GL time is exclusive in the same way.
//
// Timer queries on a software rasteriser measure the rasteriser's threads
// added up, and charge an operator for waiting on work its inputs issued.
// The synchronised mode instead finishes all GL work (glFinish) at every
// operator boundary, before the clock is read: each operator's own time
// then holds the GL work it issued, and own times add up to the frame.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/GlTimer.h"
#include "core/OperatorProfiler.h"

namespace lantern {

// One operator's sums over the profiled frames, in nanoseconds.
struct OperatorTally {
    int64_t updateSelf = 0; // CPU in update, without the calls it made to measured operators
    int64_t drawSelf = 0;   // CPU in render or draw, the same way
    int64_t inclusive = 0;  // CPU from the outermost enter to its leave
    int64_t gl = 0;         // GL time of the commands issued while it was on top
    int64_t calls = 0;      // measured calls (update, render and draw)
    int depth = 0;          // calls of this operator open right now
};

// How GL work is timed.
enum class ProfileTiming {
    CpuOnly,      // not at all: CPU time only
    TimerQueries, // GL timer queries, a GL column beside the CPU one
    Synchronised, // glFinish at every operator boundary: GL work is in the own times
};

// The mode's name in reports: "cpu", "timer queries", "synchronised".
const char* profileTimingName(ProfileTiming timing);

class FrameProfiler : public OperatorProfiler {
  public:
    using Clock = int64_t (*)(); // nanoseconds, never decreasing
    using Finish = void (*)();   // waits until all GL work issued so far is done

    // With `gl`, GL time is taken with timer queries; the caller has
    // checked that the context has them (loadGlTimerQueries).
    explicit FrameProfiler(bool gl, Clock clock = nullptr);
    // Synchronised calls `finish` (glFinish unless given) before every
    // reading of the clock.
    FrameProfiler(ProfileTiming timing, Clock clock, Finish finish = nullptr);
    ~FrameProfiler() override;

    void beginFrame();
    void endFrame();

    void enter(const Operator& op, ProfilePhase phase) override;
    void leave() override;

    bool measuresGl() const { return gl_; }
    ProfileTiming timing() const { return timing_; }
    int64_t frames() const { return frames_; }
    // Sums over the profiled frames, in nanoseconds.
    int64_t frameCpu() const { return frameCpu_; }
    int64_t frameGl() const { return frameGl_; }
    // The median of the frames' CPU times, in nanoseconds.
    int64_t frameCpuMedian() const;
    const std::unordered_map<const Operator*, OperatorTally>& tallies() const { return tallies_; }

    // Deletes the queries; needs the context that made them.
    void release() { timers_.release(); }

  private:
    struct Open {
        OperatorTally* tally;
        ProfilePhase phase;
        int64_t start;
    };
    // Charges the time since the last mark to the call on top.
    void charge(int64_t now);
    // Ends the GL stretch running and starts one owned by the call on top.
    void nextStretch();

    // The clock, after finishing GL work in the synchronised mode.
    int64_t now();

    bool gl_;
    ProfileTiming timing_;
    Clock clock_;
    Finish finish_ = nullptr;
    bool inFrame_ = false;
    int64_t frameStart_ = 0;
    int64_t mark_ = 0;
    std::vector<Open> open_;
    std::unordered_map<const Operator*, OperatorTally> tallies_;
    GlTimerPool timers_;
    std::vector<OperatorTally*> stretchOwners_; // null: outside every operator
    int64_t frames_ = 0;
    int64_t frameCpu_ = 0;
    int64_t frameGl_ = 0;
    std::vector<int64_t> frameTimes_;
};

// One row of a report: who the operator is and its means per frame, in
// milliseconds.
struct ProfileRow {
    std::string name; // the scene text's name, or decompile's derived name; empty when none
    std::string type; // class name from the type table
    int32_t item = 0; // main-section item id; 0 when it has none
    double updateMs = 0, drawMs = 0, cpuMs = 0, inclusiveMs = 0, glMs = 0;
    double totalMs = 0; // cpuMs + glMs: what the rows are sorted by
    double calls = 0;   // per frame
};

struct ProfileReport {
    std::string file;
    int64_t frames = 0;
    double from = 0, to = 0; // the profiled span; to == from for one frame
    int32_t width = 0, height = 0;
    bool gl = false; // GL time measured
    ProfileTiming timing = ProfileTiming::CpuOnly;
    double frameCpuMs = 0, frameGlMs = 0; // per frame
    double frameCpuMedianMs = 0;
    double topTenCpuShare = 0, topTenGlShare = 0; // 0..1 of the frame's time
    std::vector<ProfileRow> rows;                 // every measured operator, costliest first
};

// Who an operator is in its scene.
struct OperatorIdentity {
    std::string name;
    int32_t item = 0;
};
// Fills rows, frame times and shares from the profiler's tallies;
// operators missing from `identities` get a row without name or item id.
void summariseProfile(const FrameProfiler& profiler,
                      const std::unordered_map<const Operator*, OperatorIdentity>& identities,
                      ProfileReport& report);

// The table for people: `top` rows at most (0: every row).
std::string formatProfileText(const ProfileReport& report, size_t top);
// The whole report as one JSON object.
std::string formatProfileJson(const ProfileReport& report);

} // namespace lantern
