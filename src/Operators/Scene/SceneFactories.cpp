// The classes of the scene family, registered by their type ids.
#include "core/OperatorFactories.h"

namespace lantern {

void addSceneFactories(OperatorFactories& factories) { (void)factories; }

} // namespace lantern
