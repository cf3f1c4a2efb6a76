// The classes of the render family, registered by their type ids.
#include "core/OperatorFactories.h"
#include "Operators/Render/BitmapToRender.h"
#include "Operators/Render/Layer2D.h"
#include "Operators/Render/RenderMeasure.h"
#include "Operators/Render/RenderMerge.h"
#include "Operators/Render/RenderSub.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Render/fxResize.h"

namespace lantern {

void addRenderFactories(OperatorFactories& factories) {
    factories.add<Layer2D>();
    factories.add<BitmapToRender>();
    factories.add<fxResize>();
    factories.add<RenderTarget>();
    factories.add<RenderSub>();
    factories.add<RenderMerge>();
    factories.add<RenderMeasure>();
}

} // namespace lantern
