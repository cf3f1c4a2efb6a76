// Time and control operators: they bring the music time, clip time, keys
// and choices into the graph, and split vectors into components.

#include "scenefile/TypeTable.h"

namespace lantern {

void addControlTypes(std::vector<OperatorType>& t) {
    t.push_back({10, "Float2Adapter", Family::Control, {}, {}});
    t.push_back({13, "LocalTime", Family::Control, {}, {}});
    t.push_back({22, "Float3Adapter", Family::Control, {}, {}});
    t.push_back({24, "GlobalTime", Family::Control, {}, {}});
    t.push_back({71, "Float4Adapter", Family::Control, {}, {}});
    t.push_back({94, "SwitchFloat", Family::Control, {}, {{"index", ParamKind::Int}}});
    t.push_back({100, "StringToFloat", Family::Control, {}, {}});
    t.push_back(
        {102, "KeyBind", Family::Control, {}, {{"key", ParamKind::String}, {"mode", ParamKind::Int}}});
}

} // namespace lantern
