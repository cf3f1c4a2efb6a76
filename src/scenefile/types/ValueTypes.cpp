// Value operators and the animation curve. Ids 1..8 are made only as
// parameters of other operators; 14 and 104 may also stand in the file.

#include "scenefile/TypeTable.h"

namespace lantern {

void addValueTypes(std::vector<OperatorType>& t) {
    t.push_back({1, "ColorOperator", Family::Value, {}, {{"value", ParamKind::Color}}});
    t.push_back({2, "IntOperator", Family::Value, {}, {{"value", ParamKind::Int}}});
    t.push_back({3, "Vector2FloatOperator", Family::Value, {}, {{"value", ParamKind::Vector2Float}}});
    t.push_back({4, "Vector2IntOperator", Family::Value, {}, {{"value", ParamKind::Vector2Int}}});
    t.push_back({5, "Vector3FloatOperator", Family::Value, {}, {{"value", ParamKind::Vector3Float}}});
    t.push_back({6, "Vector3IntOperator", Family::Value, {}, {{"value", ParamKind::Vector3Int}}});
    t.push_back({7, "Vector4FloatOperator", Family::Value, {}, {{"value", ParamKind::Vector4Float}}});
    t.push_back({8, "AnimationOperator", Family::Animation, {}, {}, SpecialRecord::Curve});
    t.push_back({14, "FloatOperator", Family::Value, {}, {{"value", ParamKind::Float}}});
    t.push_back({104, "StringOperator", Family::Value, {}, {{"value", ParamKind::String}}});
}

} // namespace lantern
