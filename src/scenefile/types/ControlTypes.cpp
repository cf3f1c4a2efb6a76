// Time and control operators: they bring the music time, clip time, keys
// and choices into the graph, and split vectors into components.

#include "core/ControlOperators.h"
#include "core/FloatAdapters.h"
#include "core/KeyBind.h"
#include "core/TimeOperators.h"
#include "scenefile/TypeTable.h"

namespace lantern {

void addControlTypes(std::vector<OperatorType>& t) {
    t.push_back({10, "Float2Adapter", Family::Control, make<Float2Adapter>, {}, {}});
    t.push_back({13, "LocalTime", Family::Control, make<LocalTime>, {}, {}});
    t.push_back({22, "Float3Adapter", Family::Control, make<Float3Adapter>, {}, {}});
    t.push_back({24, "GlobalTime", Family::Control, make<GlobalTime>, {}, {}});
    t.push_back({71, "Float4Adapter", Family::Control, make<Float4Adapter>, {}, {}});
    t.push_back({94, "SwitchFloat", Family::Control, make<SwitchFloat>, {}, {{"index", ParamKind::Int}}});
    t.push_back({100, "StringToFloat", Family::Control, make<StringToFloat>, {}, {}});
    t.push_back({102, "KeyBind", Family::Control, make<KeyBind>, {}, {{"key", ParamKind::String}, {"mode", ParamKind::Int}}});
}

} // namespace lantern
