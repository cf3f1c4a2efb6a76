// Float math operators: their record holds only their settings, and each
// is a float operator that can feed float and int parameters.

#include "scenefile/TypeTable.h"

namespace lantern {

// Appends a row for each math operator to the caller's table, then makes a second pass that marks
// the math rows as float sources. A row ties a numeric id to a name, a family and the operator's
// settings, each with the value it takes when a text leaves it out. Rows that are already in the
// table keep their place.
void addMathTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back(
        {11, "Noise", Family::Math, {}, {{"outputRange", P::Vector2Float, {0, 1}}, {"seed", P::Int}}});
    t.push_back({12, "Multiply", Family::Math, {}, {}});
    t.push_back({23,
                 "PerlinNoise1D",
                 Family::Math,
                 {},
                 {{"persistence", P::Int, {128}},
                  {"octaves", P::Int, {4}},
                  {"seed", P::Int},
                  {"frequency", P::Float, {1}},
                  {"low", P::Float},
                  {"high", P::Float, {1}}}});
    t.push_back({72, "Sub", Family::Math, {}, {}});
    t.push_back({73, "Sum", Family::Math, {}, {{"indexRange", P::Vector2Int, {0, 512}}}});
    t.push_back({78, "Clamp", Family::Math, {}, {{"lower", P::Float}, {"upper", P::Float, {1}}}});
    t.push_back({79,
                 "Pid",
                 Family::Math,
                 {},
                 {{"proportional", P::Float, {1}}, {"integral", P::Float}, {"derivative", P::Float}}});
    // Both ranges start as 0 to 1, so a text that sets just one of them still has the unit range
    // on the other side.
    t.push_back({97,
                 "MathMap",
                 Family::Math,
                 {},
                 {{"inputRange", P::Vector2Float, {0, 1}}, {"outputRange", P::Vector2Float, {0, 1}}}});
    t.push_back({99, "Add", Family::Math, {}, {}});
    t.push_back({103, "MathCompare", Family::Math, {}, {{"mode", P::Int}}});
    t.push_back({105, "Threshold", Family::Math, {}, {{"threshold", P::Float, {0.5f}}}});
    t.push_back({110, "Div", Family::Math, {}, {}});
    t.push_back({111, "Mod", Family::Math, {}, {}});
    // The loop walks the whole table, including rows other functions added earlier, so the family
    // test is what keeps those unchanged. It has to come after the last push_back: a math row
    // appended later would miss its Offer::Float.
    for (auto& type : t)
        if (type.family == Family::Math) type.offers = Offer::Float;
}

} // namespace lantern
