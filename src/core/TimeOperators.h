#pragma once
// Operators that receive the demo time: GlobalTime always gets the music
// time; LocalTime gets the local time of the clip being drawn.

#include "core/ValueOperators.h"

namespace lantern {

class GlobalTime : public FloatOperator {
  public:
    static constexpr int32_t kTypeId = 24;
    GlobalTime();
    ~GlobalTime() override;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader&) override {}
    void link(const ItemTable&) override {}
};

class LocalTime : public FloatOperator {
  public:
    static constexpr int32_t kTypeId = 13;
    LocalTime();
    ~LocalTime() override;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader&) override {}
    void link(const ItemTable&) override {}
};

} // namespace lantern
