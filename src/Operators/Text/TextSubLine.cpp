#include "Operators/Text/TextSubLine.h"

#include <boost/regex.hpp>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Operators/Text/StoredText.h"

namespace lantern {

namespace {

// Thrown when a match has used up its work budget.
struct WorkExhausted {};

// A character pointer that counts every step the matcher takes with it
// (reads, moves, comparisons). The matcher's own limit on states grows
// with the square of the text and of the expression, which lets hostile
// input run for many seconds; counting here bounds the total work of one
// update, however the expression backtracks.
template <typename Char> class CountingIterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Char;
    using difference_type = std::ptrdiff_t;
    using pointer = const Char*;
    using reference = const Char&;

    CountingIterator() = default;
    CountingIterator(const Char* p, int64_t* budget) : p_(p), budget_(budget) {}

    reference operator*() const { return (spend(), *p_); }
    reference operator[](difference_type n) const { return (spend(), p_[n]); }
    CountingIterator& operator++() { return (spend(), ++p_, *this); }
    CountingIterator& operator--() { return (spend(), --p_, *this); }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    CountingIterator operator--(int) {
        CountingIterator old = *this;
        --*this;
        return old;
    }
    CountingIterator& operator+=(difference_type n) { return (spend(), p_ += n, *this); }
    CountingIterator& operator-=(difference_type n) { return (spend(), p_ -= n, *this); }
    [[maybe_unused]] friend CountingIterator operator+(CountingIterator it, difference_type n) {
        return it += n;
    }
    [[maybe_unused]] friend CountingIterator operator+(difference_type n, CountingIterator it) {
        return it += n;
    }
    [[maybe_unused]] friend CountingIterator operator-(CountingIterator it, difference_type n) {
        return it -= n;
    }
    [[maybe_unused]] friend difference_type operator-(const CountingIterator& a, const CountingIterator& b) {
        return a.p_ - b.p_;
    }
    [[maybe_unused]] friend bool operator==(const CountingIterator& a, const CountingIterator& b) {
        return (a.spend(), a.p_ == b.p_);
    }
    [[maybe_unused]] friend auto operator<=>(const CountingIterator& a, const CountingIterator& b) {
        return (a.spend(), a.p_ <=> b.p_);
    }

  private:
    void spend() const {
        if (budget_ && --*budget_ < 0) throw WorkExhausted{};
    }
    const Char* p_ = nullptr;
    int64_t* budget_ = nullptr;
};

// Up to index + 1 pieces from the start of text: the parts between
// matches (split) or the matches themselves.
template <typename Char>
std::vector<std::basic_string<Char>> collectPieces(const std::basic_string<Char>& text,
                                                   const boost::basic_regex<Char>& pattern, bool split,
                                                   int32_t index, int64_t& budget) {
    std::vector<std::basic_string<Char>> pieces;
    if (index < 0) return pieces;
    const CountingIterator<Char> first(text.data(), &budget), last(text.data() + text.size(), &budget);
    boost::regex_token_iterator<CountingIterator<Char>> it(first, last, pattern, split ? -1 : 0), end;
    for (; it != end && pieces.size() <= static_cast<size_t>(index); ++it) {
        const auto& piece = *it;
        pieces.emplace_back(text.data() + (piece.first - first),
                            static_cast<size_t>(piece.second - piece.first));
    }
    return pieces;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The parser of Boost.Regex 1.74 never returns on a possessive repeat
// followed by one or more comments "(?#...)" and then anything but the
// end, an open parenthesis or another quantifier (a*+(?#)b): its loop
// over the comments does not stop at an ordinary character. True for
// such an expression, found before it reaches the parser. Escapes and
// character classes are stepped over; whitespace is skipped after the
// quantifier as under the x modifier, which can only find more.
bool hangsTheParser(std::string_view e) {
    size_t i = 0;
    while (i < e.size()) {
        const char c = e[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '[') {
            // A class: a leading ] (after an optional ^) is a member.
            ++i;
            if (i < e.size() && e[i] == '^') ++i;
            if (i < e.size() && e[i] == ']') ++i;
            while (i < e.size() && e[i] != ']')
                i += e[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        const bool quantifier = c == '*' || c == '+' || c == '?' || c == '}';
        ++i;
        if (!quantifier || i >= e.size() || e[i] != '+') continue;
        size_t j = i + 1;
        bool comment = false;
        for (;;) {
            while (j < e.size() && isSpace(e[j]))
                ++j;
            if (e.substr(j, 3) != "(?#") break;
            const size_t close = e.find(')', j);
            j = close == std::string_view::npos ? e.size() : close + 1;
            comment = true;
        }
        if (comment && j < e.size() && e[j] != '(' && e[j] != '*' && e[j] != '+' && e[j] != '?' &&
            e[j] != '{')
            return true;
        i = j;
    }
    return false;
}

} // namespace

void TextSubLine::warnOnce(const char* why) {
    if (warned_) return;
    warned_ = true;
    std::fprintf(stderr, "lantern: warning: TextSubLine: %s; the piece is empty\n", why);
}

void TextSubLine::update() {
    if (!dirty) return;
    clearDirty();
    value = SimpleString("");
    auto* source = inputs.size() == 1 ? inputAs<StringOperator>(0) : nullptr;
    if (!source) return;
    const SimpleString& expressionText = expression.getValue();
    if (expressionText.view().size() > kMaxExpressionLength) {
        warnOnce("the regular expression is longer than 4096 characters");
        return;
    }
    const std::string text = source->getValue().str();
    if (text.size() > kMaxSubjectLength) {
        warnOnce("the text to split is longer than 1 MiB");
        return;
    }
    if (hangsTheParser(expressionText.view())) {
        warnOnce("the regular expression has a comment after a possessive quantifier, which the matcher "
                 "cannot read");
        return;
    }
    // Texts in UTF-8 are matched by characters (code points); Windows-1252
    // ones, one byte a character, as they always were.
    static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide strings hold code points");
    if (isUtf8Text(text) || isUtf8Text(expressionText.view())) {
        const std::u32string chars = decodeStoredText(text), expr = decodeStoredText(expressionText.view());
        split(std::wstring(expr.begin(), expr.end()), std::wstring(chars.begin(), chars.end()));
    } else {
        split(expressionText.str(), text);
    }
}

template <typename Char>
void TextSubLine::split(const std::basic_string<Char>& expressionText, const std::basic_string<Char>& text) {
    boost::basic_regex<Char> pattern;
    try {
        pattern.assign(expressionText, boost::regex::perl);
    } catch (const boost::regex_error& e) {
        // Nesting beyond the parser's limit is a bound, not a typo.
        if (e.code() == boost::regex_constants::error_complexity) {
            warnOnce("the regular expression nests too deeply");
            return;
        }
        value = SimpleString("failed to split");
        return;
    } catch (const std::exception&) {
        value = SimpleString("failed to split");
        return;
    }
    // Linear work per character with room for ordinary backtracking.
    int64_t budget = kWorkPerUpdate + kWorkPerCharacter * static_cast<int64_t>(text.size());
    try {
        const int32_t wanted = index.getValue();
        auto pieces = collectPieces(text, pattern, mode.getValue() != 0, wanted, budget);
        if (!pieces.empty()) {
            const auto& piece = pieces[static_cast<uint32_t>(wanted) % pieces.size()];
            if constexpr (sizeof(Char) == 1)
                value = SimpleString(piece);
            else
                value = SimpleString(encodeStoredText(std::u32string(piece.begin(), piece.end())));
        }
    } catch (const WorkExhausted&) {
        warnOnce("matching took more work than allowed");
    } catch (const std::exception&) {
        // The matcher gave up by itself: too many states tried or its
        // backtracking memory ran out.
        warnOnce("matching took more work than allowed");
    }
}

} // namespace lantern
