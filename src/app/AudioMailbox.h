#pragma once
// Hands the newest window of music samples from the audio thread to the
// frame loop. The audio side posts a copy under a lock; the frame loop
// takes the newest one at the top of a frame and applies it to the graph,
// so nothing in the graph is ever touched by two threads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace lantern {

class AudioMailbox {
  public:
    // Stereo frames per window, set by the frame loop from the receiver's
    // element count; -1 means no receiver (posts are not wanted).
    void setFrames(int32_t frames) { frames_.store(frames, std::memory_order_relaxed); }
    int32_t frames() const { return frames_.load(std::memory_order_relaxed); }

    // Audio thread: replaces any window not yet taken.
    void post(uint64_t position, std::span<const float> interleaved);
    // Frame loop: moves the newest window into `out`; false when nothing
    // new arrived since the last take.
    bool take(std::vector<float>& out, uint64_t& position);

    // Windows posted so far, taken or not.
    uint64_t postCount() const;

  private:
    mutable std::mutex mutex_;
    std::vector<float> window_;
    uint64_t position_ = 0;
    bool fresh_ = false;
    uint64_t posts_ = 0;
    std::atomic<int32_t> frames_{-1}; // -1: no audio target
};

} // namespace lantern
