#pragma once
// Progress of a long render on the terminal: frames done, frames per
// second and the time left, on one line rewritten at most four times a
// second. Silent when stderr is not a terminal (logs stay clean) and for a
// single frame.

#include <chrono>
#include <cstdint>

namespace lantern {

class RenderProgress {
  public:
    explicit RenderProgress(int64_t total);
    // `done` frames of the total are finished.
    void frameDone(int64_t done);
    // Frames finished so far.
    int64_t done() const { return done_; }
    // Seconds since the start.
    double seconds() const;

  private:
    using Clock = std::chrono::steady_clock;
    int64_t total_;
    int64_t done_ = 0;
    Clock::time_point start_, last_;
    bool enabled_ = false;
};

} // namespace lantern
