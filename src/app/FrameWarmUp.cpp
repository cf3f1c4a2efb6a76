/*
 * Brings a demo's remembered state to a given time by running the frames before it, mostly without
 * drawing. warmUp goes through the grid frames in order: feed supplies the audio window,
 * FrameStepper updates the values that drawing would read, and the final frame goes through
 * drawFrame. FrameState captures what carries over between frames and puts it back, and
 * SeekSnapshots keeps such states so that a seek can start from a nearby one. Restoring a state
 * does not touch the SampleWindowFeed, so its sync number has to be handed back separately.
 */
#include "app/FrameWarmUp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "Operators/Array/ArrayOperator.h"
#include "Operators/Array/ArrayOperators.h"
#include "Operators/Array/AudioWindow.h"
#include "Operators/Render/RenderOperator.h"
#include "Operators/Spline/SplineOperator.h"
#include "app/Frame.h"
#include "core/ValueOperators.h"
#include "loader/SceneLoader.h"
#include "platform/AudioStream.h"

namespace lantern {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Operators whose value drawing reads: they pull their own inputs when
// read, and some of them remember earlier frames.
bool isValueOperator(Operator* op) {
    return dynamic_cast<FloatOperator*>(op) || dynamic_cast<IntOperator*>(op) ||
           dynamic_cast<StringOperator*>(op) || dynamic_cast<ArrayOperator*>(op) ||
           dynamic_cast<SplineOperator*>(op);
}

// Depth first from a drawn operator through the drawing families (and
// composites, adapters), stopping at the first value operator of each path.
void collectReads(Operator* op, std::unordered_set<Operator*>& seen, std::vector<Operator*>& out) {
    // The seen set ends cycles and lists an operator shared by several paths once.
    if (!op || !seen.insert(op).second) return;
    if (isValueOperator(op)) {
        out.push_back(op);
        return;
    }
    for (int32_t i = 0; i < op->inputs.size(); ++i)
        collectReads(op->inputs[i], seen, out);
    for (int i = 0; i < op->parameterCount(); ++i)
        collectReads(op->parameter(i), seen, out);
}

} // namespace

// --- SampleWindowFeed ---

void SampleWindowFeed::open(const AudioStream* stream) {
    stream_ = stream;
    // Both upper_bound searches below need these positions in ascending order.
    syncs_ = stream ? sampleSyncPositions(stream->lengthBytes()) : std::vector<uint64_t>();
    applied_ = -1;
}

bool SampleWindowFeed::apply(ArrayOperator* receiver, float t) {
    if (!stream_ || !receiver) return false;
    const uint64_t now = AudioStream::seconds2Bytes(t);
    // The last sync the music has passed by t; syncs at equal positions
    // deliver the same window.
    const int64_t last = int64_t(std::upper_bound(syncs_.begin(), syncs_.end(), now) - syncs_.begin()) - 1;
    // With syncs at 0, 100, 100 and 200, position 150 gives last = 2, the later of the equal pair.
    // The test is for a different sync, not a later one, so a jump back in time delivers a window
    // as well.
    if (last < 0 || last == applied_) return false;
    // Recorded before the checks below, so a sync whose window cannot be delivered is not tried
    // again on the next frame.
    applied_ = last;
    const int32_t n = receiver->getCount();
    if (n < 0) return false;
    // An empty target still takes every window: its dependents recompute.
    samples_.resize(size_t(n) * 2);
    const uint32_t bytes =
        n == 0 ? 0 : stream_->copyFrames(syncs_[size_t(last)], samples_.data(), uint32_t(n));
    // Near the end fewer frames exist: the receiver keeps its last window.
    if (bytes / AudioStream::kBytesPerFrame < uint32_t(n)) return false;
    return receiveAudioWindow(*receiver, samples_);
}

void SampleWindowFeed::noteDelivered(uint64_t position) {
    // The last of equal positions, as apply counts them.
    applied_ = int64_t(std::upper_bound(syncs_.begin(), syncs_.end(), position) - syncs_.begin()) - 1;
}

// --- FrameStepper ---

const std::vector<Operator*>& FrameStepper::readsOf(Operator* target) {
    // The graph is walked once per target. Map entries do not move when others are added, so the
    // returned reference holds until forget().
    auto it = reads_.find(target);
    if (it != reads_.end()) return it->second;
    std::vector<Operator*> reads;
    std::unordered_set<Operator*> seen;
    collectReads(target, seen, reads);
    return reads_.emplace(target, std::move(reads)).first->second;
}

void FrameStepper::step(float t) {
    forEachClipTarget(t, [this](RenderOperator& target) {
        for (Operator* value : readsOf(&target))
            if (value->isDirty()) value->update();
    });
}

// --- FrameState ---

FrameState FrameState::capture(const Demo& demo, ArrayOperator* audioTarget, int64_t appliedSync) {
    FrameState s;
    auto keepArray = [&s](ArrayOperator* op) { s.arrays_.push_back({op, op->getArray(), op->isDirty()}); };
    if (audioTarget) keepArray(audioTarget);
    for (const auto& owned : demo.owned) {
        Operator* op = owned.get();
        if (auto* fifo = dynamic_cast<ArrayFIFO*>(op)) {
            // The audio target may itself be one of the demo's FIFOs; it was kept above and must
            // not get a second entry.
            if (fifo != audioTarget) keepArray(fifo);
        } else if (auto* pid = dynamic_cast<Pid*>(op)) {
            s.pids_.push_back({pid, pid->history(), pid->isDirty()});
        }
    }
    s.ringCount_ = ringWriteCount();
    s.cameras_ = demoContext().cameraStore();
    s.appliedSync_ = appliedSync;
    return s;
}

// The state holds plain operator pointers, so it can be restored only while the demo it was
// captured from is still loaded.
void FrameState::restore() const {
    setRingWriteCount(ringCount_);
    demoContext().restoreCameraStore(cameras_);
    // Invalidated first (an array may size itself then), written after;
    // everything downstream recomputes from what is put back.
    for (const ArrayState& a : arrays_) {
        a.op->invalidate();
        a.op->getArray() = a.values;
    }
    for (const PidState& p : pids_) {
        p.op->restoreHistory(p.history);
        p.op->invalidate();
    }
    // Only now the flags: invalidating one could have dirtied another.
    for (const ArrayState& a : arrays_)
        if (!a.dirty) a.op->clearDirty();
    for (const PidState& p : pids_)
        if (!p.dirty) p.op->clearDirty();
}

size_t FrameState::bytes() const {
    size_t total = sizeof(FrameState) + pids_.size() * sizeof(PidState) +
                   cameras_.entries.size() * (sizeof(DemoContext::CameraEntry) + 4 * sizeof(void*));
    for (const ArrayState& a : arrays_)
        total += sizeof(ArrayState) + size_t(a.values.count()) * sizeof(float);
    return total;
}

// --- SeekSnapshots ---

void SeekSnapshots::noteFrame(double t, const Demo& demo, ArrayOperator* audioTarget, int64_t appliedSync) {
    // Written as a negation so that NaN is turned away along with negative times, before the
    // conversion to an integer slot.
    if (!(t >= 0)) return;
    // At an interval of 5, t = 12.3 falls in slot 2, which covers 10 up to 15. The first frame
    // noted in a slot keeps it.
    const int64_t slot = int64_t(std::floor(t / interval_));
    if (kept_.count(slot)) return;
    Snapshot kept{t, FrameState::capture(demo, audioTarget, appliedSync)};
    bytes_ += kept.state.bytes();
    kept_.emplace(slot, std::move(kept));
    // One doubling may free nothing when the states lie far apart, so this repeats. The last state
    // stays even if it alone exceeds the bound.
    while (bytes_ > maxBytes_ && kept_.size() > 1)
        thinOut();
}

void SeekSnapshots::thinOut() {
    interval_ *= 2;
    std::map<int64_t, Snapshot> halved;
    bytes_ = 0;
    for (auto& [slot, kept] : kept_) {
        const int64_t wider = int64_t(std::floor(kept.time / interval_));
        // Slots are visited in time order, so the earlier state wins. When the interval goes from
        // 5 to 10, states at 0.1 and 5.02 both land in slot 0 and the one at 0.1 stays.
        if (halved.count(wider)) continue;
        bytes_ += kept.state.bytes();
        halved.emplace(wider, std::move(kept));
    }
    kept_ = std::move(halved);
}

const SeekSnapshots::Snapshot* SeekSnapshots::before(double t) const {
    const Snapshot* best = nullptr;
    for (const auto& [slot, kept] : kept_) {
        // A state taken exactly at t is passed over too: it already contains that frame, and
        // running the frame again would advance the history twice.
        if (kept.time >= t) break;
        best = &kept;
    }
    return best;
}

// --- warm-up ---

WarmUpResult warmUp(FrameStepper& stepper, int64_t first, int64_t end, double fps,
                    const std::function<void(float t)>& feed, double budgetSeconds,
                    const std::function<bool(int64_t k)>& onFrame) {
    WarmUpResult result;
    const double start = steadySeconds();
    // An empty range counts as complete, with zero frames.
    result.complete = true;
    for (int64_t k = first; k < end; ++k) {
        // Checked between frames, so a slow frame can overrun the budget. A stop here also means
        // that no frame was drawn.
        if (budgetSeconds > 0 && steadySeconds() - start > budgetSeconds) {
            result.complete = false;
            break;
        }
        const float t = gridFrameTime(k, fps);
        // The window goes in first, so that this frame's values are computed from it.
        if (feed) feed(t);
        if (k + 1 == end) {
            const double drawStart = steadySeconds();
            drawFrame(t);
            result.drawSeconds = steadySeconds() - drawStart;
        } else {
            stepper.step(t);
        }
        ++result.frames;
        // A false return after the last frame cancels nothing, so the result stays complete.
        if (onFrame && !onFrame(k) && k + 1 < end) {
            result.complete = false;
            break;
        }
    }
    result.seconds = steadySeconds() - start;
    return result;
}

} // namespace lantern
