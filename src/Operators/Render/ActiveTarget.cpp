/*
 * Holds the one destination that drawing goes to, and switches between render targets and the
 * window through a single shared object.
 */
#include "Operators/Render/ActiveTarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "Operators/Render/RenderTarget.h"
#include "core/DemoContext.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {

void ActiveTarget::setCurrent(RenderTarget* t) {
    if (current_) current_->endRender();
    current_ = t;
}

void ActiveTarget::rebind() {
    if (current_) {
        current_->bind();
        return;
    }
    // The viewport belongs to the context, not the framebuffer, so it must be set again here.
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, demoContext().width(), demoContext().height());
}

Vector2Int ActiveTarget::currentSize() const {
    return current_ ? current_->destinationSize() : Vector2Int{};
}

ActiveTarget& activeTarget() {
    static ActiveTarget active;
    return active;
}

} // namespace lantern
