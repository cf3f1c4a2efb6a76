// The classes of the scene family, registered by their type ids.
#include "Operators/Scene/Camera.h"
#include "Operators/Scene/Lights.h"
#include "Operators/Scene/MeshToScene.h"
#include "Operators/Scene/SceneToRender.h"
#include "Operators/Scene/StateNodes.h"
#include "core/OperatorFactories.h"

namespace lantern {

void addSceneFactories(OperatorFactories& factories) {
    factories.add<SceneToRender>();
    factories.add<Camera>();
    factories.add<Material>();
    factories.add<SceneBlendMode>();
    factories.add<SetTexture>();
    factories.add<MeshToScene>();
    factories.add<Fog>();
    factories.add<ZBuffer>();
    factories.add<DrawStyle>();
    factories.add<SceneClipPlane>();
    factories.add<PointLight>();
    factories.add<SceneSpotLight>();
}

} // namespace lantern
