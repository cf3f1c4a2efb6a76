/*
 * Forwards drawing and picture queries to a single input, so a reader gets that input's texture,
 * depth, size and version. With no input, several, or one that is not a render operator, drawing
 * does nothing and the queries fall back to 0, null, an empty size or a new version.
 */
#include "Operators/Render/RenderMeasure.h"

namespace lantern {

RenderOperator* RenderMeasure::single() const {
    return inputs.size() == 1 ? renderInput(*this, 0) : nullptr;
}

void RenderMeasure::update() {
    clearDirty();
    // Always: a render input may have a new picture without having been
    // invalidated, and it knows best whether it must draw.
    if (inputs.size() == 1) inputs[0]->update();
}

void RenderMeasure::render() {
    if (RenderOperator* in = single()) in->render();
}

void RenderMeasure::endRender() {
    if (RenderOperator* in = single()) in->endRender();
}

uint32_t RenderMeasure::getTexture() {
    RenderOperator* in = single();
    return in ? in->getTexture() : 0;
}

uint32_t RenderMeasure::getDepthTexture() {
    RenderOperator* in = single();
    return in ? in->getDepthTexture() : 0;
}

FboTarget* RenderMeasure::getRenderTarget() {
    RenderOperator* in = single();
    return in ? in->getRenderTarget() : nullptr;
}

// Two inputs give the empty size here, where the base class would give the first input's.
Vector2Int RenderMeasure::getSize() {
    RenderOperator* in = single();
    return in ? in->getSize() : Vector2Int{};
}

uint64_t RenderMeasure::pictureVersion() {
    RenderOperator* in = single();
    // Without an input to ask, each call gives a new count, so readers draw again.
    return in ? in->pictureVersion() : newPictureVersion();
}

uint32_t RenderMeasure::textureTarget() {
    RenderOperator* in = single();
    return in ? in->textureTarget() : RenderOperator::textureTarget();
}

} // namespace lantern
