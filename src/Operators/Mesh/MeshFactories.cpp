// The classes of the mesh family, registered by their type ids.
#include "core/OperatorFactories.h"

namespace lantern {

void addMeshFactories(OperatorFactories& factories) { (void)factories; }

} // namespace lantern
