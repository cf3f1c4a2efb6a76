/*
 * Turns a running count of finished frames into a speed and a time left, both averaged since
 * construction, and prints them to a live line, a log, both or neither.
 */
#include "app/RenderProgress.h"

#include "platform/Terminal.h"

namespace lantern {

RenderProgress::RenderProgress(int64_t total)
    : RenderProgress(total, isTerminal(stderr) ? stderr : nullptr, isTerminal(stdout) ? nullptr : stdout) {}

RenderProgress::RenderProgress(int64_t total, std::FILE* live, std::FILE* log)
    : total_(total), start_(Clock::now()), last_(start_) {
    // With a total of 0 or 1 both streams stay null, so frameDone returns before it divides by the
    // total.
    if (total > 1) {
        live_ = live;
        log_ = log;
    }
}

void RenderProgress::frameDone(int64_t done) {
    // Stored before the early return, so that done() is right even when nothing is printed.
    done_ = done;
    if (!live_ && !log_) return;
    auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double fps = elapsed > 0 ? double(done) / elapsed : 0;
    const double left = fps > 0 ? double(total_ - done) / fps : 0;
    // A tenth is logged once, when the first frame past it is done.
    const int64_t tenths = done * 10 / total_;
    // Tenths passed in one step share a line: of 4 frames, the first gives 10 / 4 = 2 and logs 20
    // %.
    if (log_ && tenths > loggedTenths_) {
        loggedTenths_ = tenths;
        std::fprintf(log_, "lantern: frame %lld of %lld (%lld %%), %.1f s so far, about %.0f s left\n",
                     (long long)done, (long long)total_, (long long)(tenths * 10), elapsed, left);
        std::fflush(log_);
    }
    // The last frame skips the 250 ms wait, so the line ends on the full count.
    if (!live_ || (done < total_ && now - last_ < std::chrono::milliseconds(250))) return;
    last_ = now;
    std::fprintf(live_, "\rframe %lld/%lld  %.1f fps  %.0f s left   ", (long long)done, (long long)total_,
                 fps, left);
    if (done == total_) std::fputc('\n', live_);
    std::fflush(live_);
}

double RenderProgress::seconds() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

} // namespace lantern
