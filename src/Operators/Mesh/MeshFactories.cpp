// The classes of the mesh family, registered by their type ids.
#include "Operators/Mesh/ExternalMesh.h"
#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Mesh/MeshPrimitives.h"
#include "core/OperatorFactories.h"

namespace lantern {

void addMeshFactories(OperatorFactories& factories) {
    factories.add<Torus>();
    factories.add<Plane>();
    factories.add<ExternalMesh>();
    factories.add<Cube>();
    factories.add<MeshMultiply>();
    factories.add<MeshTransform>();
    factories.add<MeshAdd>();
    factories.add<MeshExplode>();
    factories.add<MeshMultiplyRandom>();
    factories.add<Line>();
    factories.add<MeshWireDeform>();
}

} // namespace lantern
