#include "app/RenderProgress.h"

#include <cstdio>

#include "platform/Terminal.h"

namespace lantern {

RenderProgress::RenderProgress(int64_t total) : total_(total), start_(Clock::now()), last_(start_) {
    enabled_ = isTerminal(stderr) && total > 1;
}

void RenderProgress::frameDone(int64_t done) {
    done_ = done;
    if (!enabled_) return;
    auto now = Clock::now();
    if (done < total_ && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double fps = elapsed > 0 ? double(done) / elapsed : 0;
    double left = fps > 0 ? double(total_ - done) / fps : 0;
    std::fprintf(stderr, "\rframe %lld/%lld  %.1f fps  %.0f s left   ", (long long)done, (long long)total_,
                 fps, left);
    if (done == total_) std::fputc('\n', stderr);
    std::fflush(stderr);
}

double RenderProgress::seconds() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

} // namespace lantern
