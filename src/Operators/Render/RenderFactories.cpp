// The classes of the render family, registered by their type ids.
#include "Operators/Render/BitmapToRender.h"
#include "Operators/Render/ChannelMixer.h"
#include "Operators/Render/DepthOfField.h"
#include "Operators/Render/Layer2D.h"
#include "Operators/Render/RenderMeasure.h"
#include "Operators/Render/RenderMerge.h"
#include "Operators/Render/RenderMotionBlur.h"
#include "Operators/Render/RenderRadialBlur.h"
#include "Operators/Render/RenderSSAO.h"
#include "Operators/Render/RenderSub.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Render/fxContrast.h"
#include "Operators/Render/fxDisplace2D.h"
#include "Operators/Render/fxDistortRGB.h"
#include "Operators/Render/fxPS2Blur.h"
#include "Operators/Render/fxResize.h"
#include "core/OperatorFactories.h"

namespace lantern {

// The class is add's template argument and no instance is passed, so a new render operator needs
// its header included above as well as a line here. Ids rise down the list for Layer2D (15),
// RenderMerge (26), RenderRadialBlur (62), RenderMotionBlur (63) and RenderMeasure (77).
void addRenderFactories(OperatorFactories& factories) {
    factories.add<Layer2D>();
    factories.add<BitmapToRender>();
    factories.add<fxPS2Blur>();
    factories.add<fxResize>();
    factories.add<RenderTarget>();
    factories.add<RenderSub>();
    // Draws only with two or more inputs of which the first is a RenderTarget, the class added two
    // lines up.
    factories.add<RenderMerge>();
    factories.add<ChannelMixer>();
    factories.add<fxDistortRGB>();
    factories.add<DepthOfField>();
    factories.add<fxContrast>();
    factories.add<RenderRadialBlur>();
    factories.add<RenderMotionBlur>();
    factories.add<RenderMeasure>();
    factories.add<RenderSSAO>();
    factories.add<fxDisplace2D>();
}

} // namespace lantern
