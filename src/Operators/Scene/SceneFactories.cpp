// The classes of the scene family, registered by their type ids.
#include "Operators/Scene/SceneToRender.h"
#include "core/OperatorFactories.h"

namespace lantern {

void addSceneFactories(OperatorFactories& factories) {
    factories.add<SceneToRender>();
}

} // namespace lantern
