// Text operators: strings for the text rasteriser and StringToFloat; each
// is a string operator that can feed string parameters.

#include "scenefile/TypeTable.h"

namespace lantern {

void addTextTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({98, "TextFromFile", Family::Text, {}, {{"fileName", P::String}}});
    t.push_back({101,
                 "TextSubLine",
                 Family::Text,
                 {},
                 {{"expression", P::String, "\n"}, {"mode", P::Int, {1}}, {"index", P::Int}}});
    t.push_back({112, "TextAdd", Family::Text, {}, {}});
    t.push_back({113, "TextFromFloat", Family::Text, {}, {{"format", P::String, "%f"}}});
    for (auto& type : t)
        if (type.family == Family::Text) type.offers = Offer::String;
}

} // namespace lantern
