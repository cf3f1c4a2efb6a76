#include "Operators/Scene/SceneTargets.h"

#include <GL/gl.h>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderTarget.h"
#include "glsl/GlScopes.h"

namespace lantern {

void switchToTarget(RenderTarget& t) {
    ClearColorScope clearColour;
    t.render();
}

void switchBackTo(RenderTarget* previous) {
    if (previous) {
        // Cleared with its own colour; the clear colour in effect stays.
        ClearColorScope clearColour;
        previous->render();
        return;
    }
    activeTarget().setCurrent(nullptr);
    activeTarget().rebind();
}

} // namespace lantern
