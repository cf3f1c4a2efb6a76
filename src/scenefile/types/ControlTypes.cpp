// Time and control operators: they bring the music time, clip time, keys
// and choices into the graph, and split vectors into components.

#include "scenefile/TypeTable.h"

namespace lantern {

void addControlTypes(std::vector<OperatorType>& t) {
    constexpr SpecialRecord kNone = SpecialRecord::None;
    // The rows read as a table; the formatter would scatter them.
    // clang-format off
    t.push_back({10, "Float2Adapter", Family::Control, {}, {}, kNone, false, Offer::Adapter2});
    t.push_back({13, "LocalTime", Family::Control, {}, {}, kNone, false, Offer::Float});
    t.push_back({22, "Float3Adapter", Family::Control, {}, {}, kNone, false, Offer::Adapter3});
    t.push_back({24, "GlobalTime", Family::Control, {}, {}, kNone, false, Offer::Float});
    t.push_back({71, "Float4Adapter", Family::Control, {}, {}, kNone, false, Offer::Adapter4});
    t.push_back({94, "SwitchFloat", Family::Control, {}, {{"index", ParamKind::Int}}, kNone, false, Offer::Float});
    t.push_back({100, "StringToFloat", Family::Control, {}, {}, kNone, false, Offer::Float});
    t.push_back({102, "KeyBind", Family::Control, {}, {{"key", ParamKind::String}, {"mode", ParamKind::Int}}, kNone,
                 false, Offer::Float});
    // clang-format on
}

} // namespace lantern
