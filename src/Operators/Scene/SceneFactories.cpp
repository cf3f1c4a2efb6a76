// The classes of the scene family, registered by their type ids.
#include "Operators/Scene/Camera.h"
#include "Operators/Scene/Lights.h"
#include "Operators/Scene/MeshToScene.h"
#include "Operators/Scene/SceneDustParticles.h"
#include "Operators/Scene/SceneNormalMapper.h"
#include "Operators/Scene/SceneReplicate.h"
#include "Operators/Scene/SceneSelect.h"
#include "Operators/Scene/SceneToRender.h"
#include "Operators/Scene/SceneTransform.h"
#include "Operators/Scene/SceneWireDeform.h"
#include "Operators/Scene/StateNodes.h"
#include "core/OperatorFactories.h"

namespace lantern {

// Each call hands one class to the registry as a template argument, so the registry learns the
// type without being given an instance. The ids sit in the classes themselves, for example kTypeId
// 61 in SceneDustParticles and 52 in SceneNormalMapper, which is why the lines need not follow id
// order. A further scene operator that is to be registered here needs both its header above and
// its own line.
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
    factories.add<SceneAdd>();
    factories.add<SceneTransform>();
    factories.add<SceneTransformUV>();
    factories.add<SceneMultiply>();
    factories.add<ScenePointTo>();
    factories.add<SceneSwitch>();
    factories.add<SceneExtract>();
    factories.add<SceneMeasure>();
    factories.add<SceneDustParticles>();
    factories.add<SceneNormalMapper>();
    factories.add<SceneWireDeform>();
}

} // namespace lantern
