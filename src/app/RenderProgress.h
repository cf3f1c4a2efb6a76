#pragma once
// Progress of a long render: on a terminal, frames done, frames per second
// and the time left on one line rewritten at most four times a second;
// into a log (output that is no terminal), a line at every tenth of the
// frames with the frames, the time spent and the time left, so that the
// log shows the render is alive. Nothing for a single frame.

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace lantern {

class RenderProgress {
  public:
    // The live line on stderr when it is a terminal, the tenths on stdout
    // when it is not one.
    explicit RenderProgress(int64_t total);
    // Either may be null.
    RenderProgress(int64_t total, std::FILE* live, std::FILE* log);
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
    std::FILE* live_ = nullptr;
    std::FILE* log_ = nullptr;
    int64_t loggedTenths_ = 0;
};

} // namespace lantern
