// Float math operators: their record holds only their settings.

#include "Operators/Math/Arithmetic.h"
#include "Operators/Math/Comparison.h"
#include "Operators/Math/NoiseOperators.h"
#include "Operators/Math/Pid.h"
#include "Operators/Math/Sum.h"
#include "scenefile/TypeTable.h"

namespace lantern {

void addMathTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({11, "Noise", Family::Math, make<Noise>, {}, {{"outputRange", P::Vector2Float}, {"seed", P::Int}}});
    t.push_back({12, "Multiply", Family::Math, make<Multiply>, {}, {}});
    t.push_back({23, "PerlinNoise1D", Family::Math, make<PerlinNoise1D>, {},
                 {{"persistence", P::Int}, {"octaves", P::Int}, {"seed", P::Int}, {"frequency", P::Float},
                  {"low", P::Float}, {"high", P::Float}}});
    t.push_back({72, "Sub", Family::Math, make<Sub>, {}, {}});
    t.push_back({73, "Sum", Family::Math, make<Sum>, {}, {{"indexRange", P::Vector2Int}}});
    t.push_back({78, "Clamp", Family::Math, make<Clamp>, {}, {{"lower", P::Float}, {"upper", P::Float}}});
    t.push_back({79, "Pid", Family::Math, make<Pid>, {},
                 {{"proportional", P::Float}, {"integral", P::Float}, {"derivative", P::Float}}});
    t.push_back({97, "MathMap", Family::Math, make<MathMap>, {},
                 {{"inputRange", P::Vector2Float}, {"outputRange", P::Vector2Float}}});
    t.push_back({99, "Add", Family::Math, make<Add>, {}, {}});
    t.push_back({103, "MathCompare", Family::Math, make<MathCompare>, {}, {{"mode", P::Int}}});
    t.push_back({105, "Threshold", Family::Math, make<Threshold>, {}, {{"threshold", P::Float}}});
    t.push_back({110, "Div", Family::Math, make<Div>, {}, {}});
    t.push_back({111, "Mod", Family::Math, make<Mod>, {}, {}});
}

} // namespace lantern
