#include "Operators/Render/RenderMerge.h"

#include <GL/gl.h>

#include <algorithm>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderTarget.h"
#include "glsl/GlScopes.h"

namespace lantern {

RenderTarget* RenderMerge::mergeTarget() const {
    return inputs.size() >= 2 ? inputAs<RenderTarget>(0) : nullptr;
}

void RenderMerge::update() {
    if (!isDirty()) return;
    // The flag stays set: render clears it once the inputs are drawn.
    for (int32_t i = 0; i < inputs.size(); ++i)
        inputs[i]->update();
}

void RenderMerge::render() {
    update();
    RenderTarget* first = mergeTarget();
    if (!first) return;
    RenderTarget* previous = activeTarget().current();
    first->render();
    for (int32_t i = 1; i < inputs.size(); ++i) {
        RenderOperator* layer = renderInput(*this, i);
        if (!layer) continue;
        AttribScope saved(GL_ALL_ATTRIB_BITS);
        layer->render();
    }
    // Finishes the first input (resolve, readers invalidated).
    activeTarget().setCurrent(previous);
    activeTarget().rebind();
    clearDirty();
}

uint32_t RenderMerge::getTexture() {
    RenderTarget* first = mergeTarget();
    if (!first) return 0;
    if (isDirty()) render();
    return first->getTexture();
}

uint64_t RenderMerge::pictureVersion() {
    RenderTarget* first = mergeTarget();
    if (!first) return newPictureVersion();
    if (isDirty()) render();
    // A depth texture taken from another input can change without the
    // first: the merge cannot tell then.
    if (std::clamp(depthSource.getValue(), int32_t(0), inputs.size() - 1) != 0) return newPictureVersion();
    return first->pictureVersion();
}

uint32_t RenderMerge::getDepthTexture() {
    if (inputs.empty()) return 0;
    if (isDirty()) render();
    const int32_t index = std::clamp(depthSource.getValue(), int32_t(0), inputs.size() - 1);
    RenderOperator* source = renderInput(*this, index);
    return source ? source->getDepthTexture() : 0;
}

} // namespace lantern
