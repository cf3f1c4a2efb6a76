// Text operators: strings for the text rasteriser and StringToFloat.

#include "Operators/Text/TextFromFile.h"
#include "Operators/Text/TextOperators.h"
#include "Operators/Text/TextSubLine.h"
#include "scenefile/TypeTable.h"

namespace lantern {

void addTextTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({98, "TextFromFile", Family::Text, make<TextFromFile>, {}, {{"fileName", P::String}}});
    t.push_back({101, "TextSubLine", Family::Text, make<TextSubLine>, {},
                 {{"expression", P::String}, {"mode", P::Int}, {"index", P::Int}}});
    t.push_back({112, "TextAdd", Family::Text, make<TextAdd>, {}, {}});
    t.push_back({113, "TextFromFloat", Family::Text, make<TextFromFloat>, {}, {{"format", P::String}}});
}

} // namespace lantern
