#include "Operators/Text/TextSubLine.h"

#include <boost/xpressive/xpressive_dynamic.hpp>

#include <exception>
#include <string>
#include <vector>

namespace lantern {

namespace xp = boost::xpressive;

namespace {

// Up to index + 1 pieces from the start of text: the parts between
// matches (split) or the matches themselves.
std::vector<std::string> collectPieces(const std::string& text, const xp::sregex& pattern, bool split, int32_t index) {
    std::vector<std::string> pieces;
    if (index < 0) return pieces;
    xp::sregex_token_iterator it(text.begin(), text.end(), pattern, split ? -1 : 0), end;
    for (; it != end && pieces.size() <= static_cast<size_t>(index); ++it) pieces.push_back(it->str());
    return pieces;
}

} // namespace

void TextSubLine::update() {
    if (!dirty) return;
    clearDirty();
    value = SimpleString("");
    auto* source = inputs.size() == 1 ? inputAs<StringOperator>(0) : nullptr;
    if (!source) return;
    try {
        const xp::sregex pattern = xp::sregex::compile(expression.getValue().str());
        const std::string text = source->getValue().str();
        const int32_t wanted = index.getValue();
        auto pieces = collectPieces(text, pattern, mode.getValue() != 0, wanted);
        if (!pieces.empty()) value = SimpleString(pieces[static_cast<uint32_t>(wanted) % pieces.size()]);
    } catch (const std::exception&) {
        value = SimpleString("failed to split");
    }
}

} // namespace lantern
