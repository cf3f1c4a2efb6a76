// Value operators and the animation curve. Ids 1..8 are made only as
// parameters of other operators; 14 and 104 may also stand in the file.

#include "scenefile/TypeTable.h"

namespace lantern {

void addValueTypes(std::vector<OperatorType>& t) {
    using K = ParamKind;
    constexpr SpecialRecord kNone = SpecialRecord::None;
    constexpr bool kParameterOnly = true;
    // The rows read as a table; the formatter would scatter them.
    // clang-format off
    t.push_back({1, "ColorOperator", Family::Value, {}, {{"value", K::Color}}, kNone, kParameterOnly});
    t.push_back({2, "IntOperator", Family::Value, {}, {{"value", K::Int}}, kNone, kParameterOnly});
    t.push_back({3, "Vector2FloatOperator", Family::Value, {}, {{"value", K::Vector2Float}}, kNone, kParameterOnly});
    t.push_back({4, "Vector2IntOperator", Family::Value, {}, {{"value", K::Vector2Int}}, kNone, kParameterOnly});
    t.push_back({5, "Vector3FloatOperator", Family::Value, {}, {{"value", K::Vector3Float}}, kNone, kParameterOnly});
    t.push_back({6, "Vector3IntOperator", Family::Value, {}, {{"value", K::Vector3Int}}, kNone, kParameterOnly});
    t.push_back({7, "Vector4FloatOperator", Family::Value, {}, {{"value", K::Vector4Float}}, kNone, kParameterOnly});
    t.push_back({8, "AnimationOperator", Family::Animation, {}, {}, SpecialRecord::Curve, kParameterOnly});
    t.push_back({14, "FloatOperator", Family::Value, {}, {{"value", K::Float}}, kNone, false, Offer::Float});
    t.push_back({104, "StringOperator", Family::Value, {}, {{"value", K::String}}, kNone, false, Offer::String});
    // clang-format on
}

} // namespace lantern
