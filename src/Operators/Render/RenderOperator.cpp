#include "Operators/Render/RenderOperator.h"

#include <GL/gl.h>

#include "Operators/Render/FboTarget.h"
#include "core/FrameBudget.h"
#include "glsl/GlCheck.h"
#include "glsl/GlScopes.h"

namespace lantern {

RenderOperator::~RenderOperator() {
    // No GL here: the pool keeps the objects and may hand them to others.
    forgetTarget();
    fboTargetPool().releaseOwnedBy(this);
}

namespace {
const Operator* gDrawing = nullptr;
} // namespace

DrawingOperatorScope::DrawingOperatorScope(const Operator* op) : previous_(gDrawing) {
    gDrawing = op;
}

DrawingOperatorScope::~DrawingOperatorScope() {
    gDrawing = previous_;
}

void drawFullScreenQuad(const Operator* drawnBy) {
    if (!drawnBy) drawnBy = gDrawing;
    // Every effect pass, layer and target copy comes here: the frame's
    // bound on passes and their pixels is counted against the viewport,
    // and a refusal names the operator that asked.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const std::string who = drawnBy ? operatorTypeName(drawnBy->typeId()) : std::string();
    if (!spendFrameWork(FrameWork::Passes, 1, who.c_str()) ||
        !spendFrameWork(FrameWork::PassPixels, int64_t(viewport[2]) * viewport[3], who.c_str()))
        return;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}

uint64_t RenderOperator::newPictureVersion() {
    static uint64_t last = 0;
    return ++last;
}

RenderOperator* renderInput(const Operator& op, int32_t i) {
    return op.inputAs<RenderOperator>(i);
}

void RenderOperator::render() {
    const GLenum binding = textureTarget();
    {
        AttribScope saved(GL_ALL_ATTRIB_BITS);
        // The projection stays: the quad lies at depth 0 of whatever
        // projection is current.
        MatrixScope texture(GL_TEXTURE);
        glLoadIdentity();
        MatrixScope modelview(GL_MODELVIEW);
        glLoadIdentity();

        glDisable(GL_LIGHTING);
        glEnable(binding);
        glBindTexture(binding, getTexture());
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawFullScreenQuad(this);
        glBindTexture(binding, 0);
    }
    LANTERN_GL_CHECK();
}

FboTarget* RenderOperator::ownedTarget() const {
    return target && target->inUse ? target : nullptr;
}

uint32_t RenderOperator::getTexture() {
    FboTarget* t = ownedTarget();
    return t ? t->colorTexture : 0;
}

uint32_t RenderOperator::getDepthTexture() {
    if (inputs.size() > 0) {
        auto* first = renderInput(*this, 0);
        return first ? first->getDepthTexture() : 0;
    }
    FboTarget* t = ownedTarget();
    return t ? t->depthTexture : 0;
}

Vector2Int RenderOperator::getSize() {
    if (inputs.size() > 0) {
        // A non-render first input has no size of its own to pass on.
        if (auto* first = renderInput(*this, 0)) return first->getSize();
        return {};
    }
    return {width, height};
}

void RenderOperator::forgetTarget(FboTarget*& slot) {
    // Only a target still lent to this operator goes back: another owner
    // may hold it by now.
    if (slot && slot->owner == this) fboTargetPool().release(slot);
    slot = nullptr;
}

void RenderOperator::dropRenderTarget() {
    forgetTarget();
    invalidate();
}

} // namespace lantern
