// The classes of the core: value operators, the curve, time and control.
#include "core/AnimationOperator.h"
#include "core/CompositeOperators.h"
#include "core/ControlOperators.h"
#include "core/FloatAdapters.h"
#include "core/KeyBind.h"
#include "core/OperatorFactories.h"
#include "core/TimeOperators.h"

namespace lantern {

// Where a class declares its type id in the headers here, the calls follow rising ids: 1 for the
// colour, 3 to 7 for the vectors, then 10, 22 and 71 for the adapters, 94 and 100 for the control
// operators.
void addCoreFactories(OperatorFactories& factories) {
    factories.add<ColorOperator>();
    factories.add<IntOperator>();
    factories.add<Vector2FloatOperator>();
    factories.add<Vector2IntOperator>();
    factories.add<Vector3FloatOperator>();
    factories.add<Vector3IntOperator>();
    factories.add<Vector4FloatOperator>();
    factories.add<AnimationOperator>();
    factories.add<FloatOperator>();
    factories.add<StringOperator>();
    // Adapters create their own AdapterComponent objects, so that class has no entry.
    factories.add<Float2Adapter>();
    factories.add<LocalTime>();
    factories.add<Float3Adapter>();
    factories.add<GlobalTime>();
    factories.add<Float4Adapter>();
    factories.add<SwitchFloat>();
    factories.add<StringToFloat>();
    factories.add<KeyBind>();
}

} // namespace lantern
