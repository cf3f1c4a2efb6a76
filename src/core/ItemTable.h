#pragma once
// Item ids are how file records name operators: slot = id, 1 to 9999.

#include <cstdint>
#include <vector>

#include "core/FormatError.h"

namespace lantern {

class Operator;

class ItemTable {
  public:
    static constexpr int32_t kSlots = 10000;

    ItemTable() : slots_(kSlots, nullptr) {}

    // nullptr for ids outside the table and for empty slots.
    Operator* get(int32_t id) const { return id > 0 && id < kSlots ? slots_[id] : nullptr; }
    // Throws BadItemId naming `what` when the id names no operator.
    Operator* resolve(int32_t id, const char* what) const;
    void set(int32_t id, Operator* op) { slots_.at(id) = op; }
    void clear();

  private:
    std::vector<Operator*> slots_;
};

} // namespace lantern
