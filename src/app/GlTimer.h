#pragma once
// GL timer queries (GL_TIME_ELAPSED) for measuring how long the GPU spends
// on a stretch of commands. Optional: contexts older than 3.3 without
// GL_ARB_timer_query or GL_EXT_timer_query have none, and the callers then
// report CPU time only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lantern {

// Resolves the query functions for the current context; true when timer
// queries can be used. Cheap to call again.
bool loadGlTimerQueries();
bool glTimerQueriesAvailable();

// A pool of GL_TIME_ELAPSED queries used one frame at a time: begin/end
// bracket a stretch of commands (never nested: GL allows one elapsed-time
// query at a time), and collect waits for the results, in nanoseconds, in
// the order the stretches were taken.
class GlTimerPool {
  public:
    GlTimerPool() = default;
    ~GlTimerPool();
    GlTimerPool(const GlTimerPool&) = delete;
    GlTimerPool& operator=(const GlTimerPool&) = delete;

    // Starts a stretch; returns its index in this frame.
    int begin();
    void end();
    // The elapsed times of this frame's stretches; then starts a new frame.
    std::vector<uint64_t> collect();
    // Deletes the queries; needs the context that made them.
    void release();

  private:
    std::vector<unsigned> queries_;
    size_t used_ = 0;
};

} // namespace lantern
