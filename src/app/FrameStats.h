#pragma once
// Frame-time figures for `play --stats` and `render --stats`: every frame's
// duration collected, then the count, median, 95th percentile and maximum,
// printed with where the loading time went.

#include <cstdint>
#include <string>
#include <vector>

#include "loader/SceneLoader.h"

namespace lantern {

class FrameStats {
  public:
    void add(double seconds) { times_.push_back(seconds); }
    size_t count() const { return times_.size(); }
    // The middle value (the mean of the two middle ones for an even
    // count); 0 without frames.
    double median() const;
    // The nearest-rank percentile: the smallest time that at least p % of
    // the frames do not exceed. 0 without frames.
    double percentile(double p) const;
    double max() const;

  private:
    std::vector<double> sortedTimes() const;
    std::vector<double> times_;
};

// The loading time of a demo: reading the file (and compiling scene text) and
// the loader's phases.
struct LoadTimes {
    double read = 0; // reading the file, compiling scene text included
    LoadPhaseTimes phases;
    double total() const { return read + phases.inflate + phases.build + phases.precompute; }
};

// The lines `--stats` prints, each starting with "lantern: ".
std::string formatStats(const FrameStats& frames, const LoadTimes& load);

} // namespace lantern
