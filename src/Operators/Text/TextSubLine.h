#pragma once
// One piece of a text cut by a regular expression (Perl syntax, matched by
// Boost.Regex): with mode != 0 the pieces are the parts between matches (a
// line of a text split at line feeds), with mode 0 the matches themselves.
// Piece number `index` is taken, wrapping around to the start when the
// text has fewer pieces. An expression that does not compile gives the
// text "failed to split". A text or expression in UTF-8 (after a
// byte-order mark) is matched by characters, and the piece is stored in the
// form that holds its characters.
//
// Expressions come from files anyone may send, so matching is bounded:
// the matcher never recurses (deep nesting cannot exhaust the stack), the
// parser refuses nesting deeper than 400 groups, every step of the matcher
// over the text is counted against a budget linear in the text's length
// (so catastrophic backtracking ends in well under a second), and
// expressions and texts have the length limits below. Past any bound the
// piece is empty and one warning per operator goes to stderr.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Operators/Text/TextOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

class TextSubLine : public TextOperator {
  public:
    static constexpr int32_t kTypeId = 101;
    static constexpr size_t kMaxExpressionLength = 4096;
    static constexpr size_t kMaxSubjectLength = size_t(1) << 20;
    // Matcher steps allowed in one update: a base plus some per character.
    static constexpr int64_t kWorkPerUpdate = 4'000'000;
    static constexpr int64_t kWorkPerCharacter = 12;

    StringOperator& expression = addParameter<StringOperator>(SimpleString("\n"));
    IntOperator& mode = addParameter<IntOperator>(1);
    IntOperator& index = addParameter<IntOperator>(0);

    int32_t typeId() const override { return kTypeId; }
    void update() override;

  private:
    template <typename Char>
    void split(const std::basic_string<Char>& expressionText, const std::basic_string<Char>& text);
    void warnOnce(const char* why);
    bool warned_ = false;
};

} // namespace lantern
