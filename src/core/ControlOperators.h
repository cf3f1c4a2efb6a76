#pragma once
// Small float operators that choose or convert: SwitchFloat picks one of
// its inputs by index; StringToFloat parses its input text.

#include "core/ValueOperators.h"

namespace lantern {

// Reads and links its own parameters, not a value record: these operators
// compute their value from inputs.
class ComputedFloat : public FloatOperator {
  public:
    void readParameters(ByteReader& reader) override { Operator::readParameters(reader); }
    void link(const ItemTable& items) override { Operator::link(items); }
};

class SwitchFloat : public ComputedFloat {
  public:
    static constexpr int32_t kTypeId = 94;
    IntOperator& index = addParameter<IntOperator>();

    int32_t typeId() const override { return kTypeId; }
    // An index past the end (or negative, read as unsigned) picks the last input.
    void update() override;
};

class StringToFloat : public ComputedFloat {
  public:
    static constexpr int32_t kTypeId = 100;
    int32_t typeId() const override { return kTypeId; }
    // "%f" of the input text; 0 when nothing converts, unchanged when the
    // text is only blanks, -1 for an empty text or no single string input.
    void update() override;
};

} // namespace lantern
