#pragma once
// Bringing a demo to a time without drawing every frame before it. The
// frames of a grid (frame k at k / fps) are stepped as the frame function
// would run them, each with the sample window it would have had, so the
// operators that remember earlier frames (Pid, ArrayFIFO and the ring
// counter, the audio receiver, the camera store) hold what they hold after
// playing from 0. `render --from`, `play --seek` and the player's seek
// keys use it.
//
// What a stepped frame does not reproduce: pictures that earlier frames
// left in render targets or in the window (a camera that does not clear
// leaves trails), and pulls that depend on drawing decisions (a scene or
// render operator that reads an input only on some frames is taken to read
// all of them every frame). The last frame of a warm-up is drawn, so the
// camera store and the pictures of the frame just before the target time
// are those of a full run.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Operators/Array/FloatArray.h"
#include "Operators/Math/Pid.h"
#include "app/RenderArguments.h" // the frame grid
#include "core/DemoContext.h"

namespace lantern {

class ArrayFIFO;
class ArrayOperator;
class AudioStream;
class Demo;

// Sample windows cut from a decoded soundtrack at the sync positions, as
// the music's callbacks deliver them: a frame gets the window of the last
// sync at or before its time, handed over only when that sync changes.
class SampleWindowFeed {
  public:
    // The stream must outlive the feed or the next open; null: no music.
    void open(const AudioStream* stream);
    // Hands the receiver the window for a frame at time t. True when a new
    // window was handed over.
    bool apply(ArrayOperator* receiver, float t);
    // The sync whose window the receiver holds (-1: none yet).
    int64_t appliedSync() const { return applied_; }
    void setAppliedSync(int64_t sync) { applied_ = sync; }
    // The receiver holds the window of the sync at this byte position
    // (delivered by someone else, as the player's callbacks do).
    void noteDelivered(uint64_t position);

  private:
    const AudioStream* stream_ = nullptr;
    std::vector<uint64_t> syncs_;
    int64_t applied_ = -1;
    std::vector<float> samples_;
};

// One frame without drawing, for a loaded demo. Keeps, per clip target,
// the values that drawing the target reads; forget() after the graph
// changed (a reload).
class FrameStepper {
  public:
    // Every time receiver gets t, each active clip (at most one per track,
    // in track order) its local time, and the values drawing a renderable
    // target reads (floats, ints, strings, arrays, splines: the first such
    // operator on each path down from the target, inputs before
    // parameters) are brought up to date; they pull their own inputs as
    // drawing would make them.
    void step(float t);
    void forget() { reads_.clear(); }

  private:
    const std::vector<Operator*>& readsOf(Operator* target);
    std::map<Operator*, std::vector<Operator*>> reads_;
};

// What the operators carrying history hold between two frames.
class FrameState {
  public:
    static FrameState capture(const Demo& demo, ArrayOperator* audioTarget, int64_t appliedSync);
    // Puts it all back, invalidating what depends on it; each operator's
    // dirty flag ends as it was captured.
    void restore() const;
    int64_t appliedSync() const { return appliedSync_; }
    // The memory the state holds, roughly.
    size_t bytes() const;

  private:
    struct ArrayState {
        ArrayOperator* op;
        FloatArray values;
        bool dirty;
    };
    struct PidState {
        Pid* op;
        Pid::History history;
        bool dirty;
    };
    std::vector<ArrayState> arrays_;
    std::vector<PidState> pids_;
    uint32_t ringCount_ = 0;
    DemoContext::CameraStore cameras_;
    int64_t appliedSync_ = -1;
};

// States the player kept while playing, so that a seek steps only the
// frames since the nearest one instead of everything since loading. One
// state per interval of demo time (the first frame drawn in it), within a
// memory bound: past it the interval doubles and every other state goes.
class SeekSnapshots {
  public:
    struct Snapshot {
        double time; // the frame drawn just before the capture
        FrameState state;
    };
    explicit SeekSnapshots(double intervalSeconds = 5.0, size_t maxBytes = size_t(64) << 20)
        : interval_(intervalSeconds), maxBytes_(maxBytes) {}

    // After the frame at t was drawn: captures the state when its interval
    // holds none yet.
    void noteFrame(double t, const Demo& demo, ArrayOperator* audioTarget, int64_t appliedSync);
    // The latest state captured before t (null: none).
    const Snapshot* before(double t) const;
    void clear() { kept_.clear(), bytes_ = 0; }
    size_t count() const { return kept_.size(); }
    size_t bytes() const { return bytes_; }
    double interval() const { return interval_; }

  private:
    void thinOut();

    double interval_;
    size_t maxBytes_;
    size_t bytes_ = 0;
    std::map<int64_t, Snapshot> kept_; // by interval number
};

struct WarmUpResult {
    int64_t frames = 0;     // frames stepped (the last one drawn)
    double seconds = 0;     // wall time spent
    double drawSeconds = 0; // of it, drawing the last frame
    bool complete = false;  // false: stopped by the budget
};

// Steps grid frames [first, end): feed(t) hands over the frame's sample
// window, then the frame is stepped; frame end - 1 is drawn instead (not
// presented or read back). Stops before a frame once `budgetSeconds` of
// wall time are spent (0: no limit) or when `onFrame(k)`, called after
// frame k, returns false.
WarmUpResult warmUp(FrameStepper& stepper, int64_t first, int64_t end, double fps,
                    const std::function<void(float t)>& feed, double budgetSeconds = 0,
                    const std::function<bool(int64_t k)>& onFrame = {});

} // namespace lantern
