#pragma once
// One piece of a text cut by a regular expression (the dynamic syntax of
// Boost.Xpressive): with mode != 0 the pieces are the parts between
// matches (a line of a text split at line feeds), with mode 0 the matches
// themselves. Piece number `index` is taken, wrapping around to the start
// when the text has fewer pieces. An expression that does not compile
// gives the text "failed to split".

#include "core/ValueOperators.h"
#include "Operators/Text/TextOperator.h"

namespace lantern {

class TextSubLine : public TextOperator {
public:
    static constexpr int32_t kTypeId = 101;
    StringOperator& expression = addParameter<StringOperator>(SimpleString("\n"));
    IntOperator& mode = addParameter<IntOperator>(1);
    IntOperator& index = addParameter<IntOperator>(0);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

} // namespace lantern
