/*
 * Keeps one process-wide total of charged bytes, which a MemoryCharge raises when it takes bytes
 * and lowers when it lets them go. The total is atomic, so charges on several threads share it
 * without a lock.
 */
#include "core/MemoryBudget.h"

#include <atomic>

namespace lantern {

namespace {

std::atomic<size_t> gLimit{kDefaultMemoryBudget};
std::atomic<size_t> gInUse{0};

std::string mebibytes(size_t bytes) {
    // Rounds up, so a single byte shows as 1 MiB rather than 0.
    return std::to_string((bytes + (size_t(1) << 20) - 1) >> 20) + " MiB";
}

} // namespace

MemoryBudgetExceeded::MemoryBudgetExceeded(const std::string& what, size_t requested, size_t inUse,
                                           size_t limit)
    : BudgetExceeded(what + " needs " + mebibytes(requested) + ", and " + mebibytes(inUse) +
                     " of the memory budget of " + mebibytes(limit) + " are in use"),
      requested_(requested) {}

size_t memoryBudgetLimit() {
    return gLimit.load();
}
void setMemoryBudgetLimit(size_t bytes) {
    gLimit.store(bytes);
}
size_t memoryBudgetInUse() {
    return gInUse.load();
}

MemoryCharge::MemoryCharge(size_t bytes, const char* what) {
    const size_t limit = gLimit.load();
    size_t used = gInUse.load();
    do {
        // Subtracts because used + bytes could wrap; the first test keeps the subtraction from
        // wrapping in turn.
        if (bytes > limit || used > limit - bytes) throw MemoryBudgetExceeded(what, bytes, used, limit);
    } while (!gInUse.compare_exchange_weak(used, used + bytes));
    bytes_ = bytes;
}

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
    if (this != &other) {
        release();
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

void MemoryCharge::resize(size_t bytes, const char* what) {
    if (bytes > bytes_) {
        MemoryCharge more(bytes - bytes_, what);
        bytes_ += more.bytes_;
        // Its bytes now belong to this charge; without the zero, its destructor would release
        // them.
        more.bytes_ = 0;
    } else {
        gInUse.fetch_sub(bytes_ - bytes);
        bytes_ = bytes;
    }
}

void MemoryCharge::release() {
    if (bytes_) gInUse.fetch_sub(bytes_);
    bytes_ = 0;
}

} // namespace lantern
