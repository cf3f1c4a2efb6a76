/*
 * Computes the median, percentiles and maximum of collected frame durations, sorting a copy on
 * each call so that the durations stay in arrival order, and formats them in milliseconds beside
 * the loading times in seconds.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lantern {

std::vector<double> FrameStats::sortedTimes() const {
    std::vector<double> sorted = times_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

double FrameStats::median() const {
    if (times_.empty()) return 0;
    std::vector<double> s = sortedTimes();
    const size_t n = s.size();
    // For n = 4 this averages s[1] and s[2]; for n = 5 it takes s[2].
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

double FrameStats::percentile(double p) const {
    if (times_.empty()) return 0;
    std::vector<double> s = sortedTimes();
    // Ranks count from 1: ten frames at p = 95 give ceil(9.5) = 10, so index 9. At p = 0 the rank
    // is 0, and subtracting one from it as a size_t would wrap.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * double(s.size()));
    const size_t index = rank < 1 ? 0 : size_t(rank) - 1;
    return s[std::min(index, s.size() - 1)];
}

double FrameStats::max() const {
    return times_.empty() ? 0 : *std::max_element(times_.begin(), times_.end());
}

std::string formatStats(const FrameStats& frames, const LoadTimes& load) {
    char text[512];
    const LoadPhaseTimes& p = load.phases;
    // snprintf cuts text that does not fit and still terminates it.
    std::snprintf(text, sizeof text,
                  "lantern: load %.3f s: read %.3f s, inflate %.3f s, build %.3f s, precompute %.3f s "
                  "(%d loading frames drawn in %.3f s)\n"
                  "lantern: %zu frames: median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n",
                  load.total(), load.read, p.inflate, p.build, p.precompute, p.progressFrameCount,
                  p.progressFrames, frames.count(), frames.median() * 1e3, frames.percentile(95) * 1e3,
                  frames.max() * 1e3);
    return text;
}

} // namespace lantern
