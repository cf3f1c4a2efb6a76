/*
 * Passes sample windows between threads through one mutex-guarded slot with a fresh flag.
 */
#include "app/AudioMailbox.h"

namespace lantern {

void AudioMailbox::post(uint64_t position, std::span<const float> interleaved) {
    std::lock_guard lock(mutex_);
    window_.assign(interleaved.begin(), interleaved.end());
    position_ = position;
    fresh_ = true;
    ++posts_;
}

bool AudioMailbox::take(std::vector<float>& out, uint64_t& position) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    // Swapping copies no samples under the lock and leaves the caller's old buffer for the next
    // post to reuse.
    out.swap(window_);
    position = position_;
    fresh_ = false;
    return true;
}

uint64_t AudioMailbox::postCount() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

} // namespace lantern
