#pragma once
// Base of the text operators. Their value is always computed from their
// inputs and settings, so the file record holds only their parameters:
// the plain Operator reading and linking replace the StringOperator value
// record.

#include "core/ValueOperators.h"

namespace lantern {

class TextOperator : public StringOperator {
  public:
    void readParameters(ByteReader& reader) override { Operator::readParameters(reader); }
    void link(const ItemTable& items) override { Operator::link(items); }
};

} // namespace lantern
