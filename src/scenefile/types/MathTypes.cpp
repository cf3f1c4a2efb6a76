// Float math operators: their record holds only their settings.

#include "scenefile/TypeTable.h"

namespace lantern {

void addMathTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({11, "Noise", Family::Math, {}, {{"outputRange", P::Vector2Float}, {"seed", P::Int}}});
    t.push_back({12, "Multiply", Family::Math, {}, {}});
    t.push_back({23,
                 "PerlinNoise1D",
                 Family::Math,
                 {},
                 {{"persistence", P::Int},
                  {"octaves", P::Int},
                  {"seed", P::Int},
                  {"frequency", P::Float},
                  {"low", P::Float},
                  {"high", P::Float}}});
    t.push_back({72, "Sub", Family::Math, {}, {}});
    t.push_back({73, "Sum", Family::Math, {}, {{"indexRange", P::Vector2Int}}});
    t.push_back({78, "Clamp", Family::Math, {}, {{"lower", P::Float}, {"upper", P::Float}}});
    t.push_back({79,
                 "Pid",
                 Family::Math,
                 {},
                 {{"proportional", P::Float}, {"integral", P::Float}, {"derivative", P::Float}}});
    t.push_back({97,
                 "MathMap",
                 Family::Math,
                 {},
                 {{"inputRange", P::Vector2Float}, {"outputRange", P::Vector2Float}}});
    t.push_back({99, "Add", Family::Math, {}, {}});
    t.push_back({103, "MathCompare", Family::Math, {}, {{"mode", P::Int}}});
    t.push_back({105, "Threshold", Family::Math, {}, {{"threshold", P::Float}}});
    t.push_back({110, "Div", Family::Math, {}, {}});
    t.push_back({111, "Mod", Family::Math, {}, {}});
}

} // namespace lantern
