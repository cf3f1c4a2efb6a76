#include "Operators/Scene/SceneTargets.h"

#include <GL/gl.h>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderTarget.h"

namespace lantern {

void switchToTarget(RenderTarget& t) {
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    t.render();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

void switchBackTo(RenderTarget* previous) {
    if (previous) {
        // Cleared with its own colour; the clear colour in effect stays.
        GLfloat clearColour[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        previous->render();
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        return;
    }
    activeTarget().setCurrent(nullptr);
    activeTarget().rebind();
}

} // namespace lantern
