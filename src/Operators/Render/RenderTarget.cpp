#include "Operators/Render/RenderTarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderTrace.h"
#include "core/DemoContext.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {

RenderTarget::RenderTarget() {
    width = 512;
    height = 512;
}

RenderTarget::~RenderTarget() {
    activeTarget().forget(this);
}

void RenderTarget::reconfigureTarget() {
    target->reconfigure(samples.getValue(), linearFilter.getValue() != 0, releasable.getValue() != 0);
}

void RenderTarget::update() {
    const int32_t w = widthParam.getValue(), h = heightParam.getValue();
    if (width != w) width = w;
    if (height != h) height = h;
    if (target) {
        reconfigureTarget();
        pictureChanged(); // a rebuilt target has lost its picture
    }
    clearDirty();
}

void RenderTarget::ensureTarget() {
    if (target && (target->width != width || target->height != height)) forgetTarget();
    if (!ownedTarget()) {
        target = fboTargetPool().acquire(this, width, height, true, false);
        reconfigureTarget();
    }
}

void RenderTarget::render() {
    // The size follows the parameters before a target is chosen. Without
    // this a changed size would be compared with the last update's size
    // and a new target acquired on every frame.
    if (isDirty()) update();
    if (offscreen()) ensureTarget();
    activeTarget().setCurrent(this);
    bind();
    auto c = clearColor.getComponents();
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    const int32_t flags = clearFlags.getValue();
    glClear(((flags & 1) ? GL_COLOR_BUFFER_BIT : 0) | ((flags & 2) ? GL_DEPTH_BUFFER_BIT : 0));
    if (flags & 3) renderTrace().clear();
    pictureChanged();
    LANTERN_GL_CHECK();
}

uint64_t RenderTarget::pictureVersion() {
    if (activeTarget().current() == this) return newPictureVersion();
    return ownPictureVersion();
}

void RenderTarget::bind() {
    if (offscreen()) {
        // A target current from an earlier frame may have changed size.
        ensureTarget();
        target->bind();
        return;
    }
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, demoContext().width(), demoContext().height());
}

void RenderTarget::endRender() {
    invalidate();
    pictureChanged();
    if (offscreen() && target) target->resolve();
}

uint32_t RenderTarget::getDepthTexture() {
    FboTarget* t = ownedTarget();
    return t ? t->depthTexture : 0;
}

Vector2Int RenderTarget::destinationSize() {
    if (!offscreen()) return {demoContext().width(), demoContext().height()};
    if (target) return {target->width, target->height};
    return {width, height};
}

} // namespace lantern
