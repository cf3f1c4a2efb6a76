#pragma once
// One process-wide budget for the memory a data file decides the size of
// (bitmap pixels, and whatever else a family charges here). A charge is
// checked before the allocation it stands for: past the limit it throws
// MemoryBudgetExceeded instead of letting the kernel's OOM killer end the
// process. The loader turns that into a load error naming the item.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/FrameBudget.h"

namespace lantern {

// The default limit: far above any real demo, below what makes a machine swap.
inline constexpr size_t kDefaultMemoryBudget = size_t(4) << 30;

class MemoryBudgetExceeded : public BudgetExceeded {
  public:
    MemoryBudgetExceeded(const std::string& what, size_t requested, size_t inUse, size_t limit);
    size_t requested() const { return requested_; }

  private:
    size_t requested_;
};

size_t memoryBudgetLimit();
void setMemoryBudgetLimit(size_t bytes);
// Bytes charged and not yet released.
size_t memoryBudgetInUse();

// Bytes held against the budget for as long as the charge lives. Moving
// hands the bytes over; destruction releases them.
class MemoryCharge {
  public:
    MemoryCharge() = default;
    // Throws MemoryBudgetExceeded, with `what` in the message, when the
    // bytes do not fit; the charge is then left as it was.
    MemoryCharge(size_t bytes, const char* what);
    MemoryCharge(MemoryCharge&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
    MemoryCharge& operator=(MemoryCharge&& other) noexcept;
    MemoryCharge(const MemoryCharge&) = delete;
    MemoryCharge& operator=(const MemoryCharge&) = delete;
    ~MemoryCharge() { release(); }

    size_t bytes() const { return bytes_; }
    // Holds exactly `bytes` from now on: growing charges only the
    // difference (and throws as the constructor does, leaving the charge
    // as it was), shrinking hands the difference back.
    void resize(size_t bytes, const char* what);
    void release();

  private:
    size_t bytes_ = 0;
};

} // namespace lantern
