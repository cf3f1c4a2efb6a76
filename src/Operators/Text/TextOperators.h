#pragma once
// Concatenation and number formatting.

#include <string_view>

#include "Operators/Text/TextOperator.h"

namespace lantern {

// The texts of two or more inputs joined in order; empty with fewer.
class TextAdd : public TextOperator {
  public:
    static constexpr int32_t kTypeId = 112;
    // The longest joined text; past it the text is empty, with one warning.
    static constexpr size_t kMaxLength = size_t(16) << 20;
    int32_t typeId() const override { return kTypeId; }
    void update() override;

  private:
    bool warned_ = false;
};

// Its one float input formatted printf-style, e.g. "%.1f" or "%08.3e".
// Only formats with exactly one floating conversion are used (see
// isSingleFloatFormat); with any other the value stays as it was, so a
// data file cannot make the formatter read arguments that do not exist.
// Output beyond 999 characters is cut off. Without exactly one float
// input the value becomes empty (and the operator stays dirty).
class TextFromFloat : public TextOperator {
  public:
    static constexpr int32_t kTypeId = 113;
    StringOperator& format = addParameter<StringOperator>(SimpleString("%f"));

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// True when format holds exactly one conversion, and that one is %f, %e,
// %g or %a (or their upper-case forms) with optional flags "-+ #0", a
// decimal width and a decimal precision of at most kMaxFormatWidth each,
// and the no-op length 'l'; "%%" may
// appear anywhere. Anything else (%s, %n, '*', positional arguments,
// several conversions, a lone trailing '%') is refused.
bool isSingleFloatFormat(std::string_view format);
inline constexpr long kMaxFormatWidth = 9999;

} // namespace lantern
