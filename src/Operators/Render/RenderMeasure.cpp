#include "Operators/Render/RenderMeasure.h"

namespace lantern {

RenderOperator* RenderMeasure::single() const {
    return inputs.size() == 1 ? renderInput(*this, 0) : nullptr;
}

void RenderMeasure::update() {
    clearDirty();
    if (inputs.size() == 1 && inputs[0]->isDirty()) inputs[0]->update();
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

Vector2Int RenderMeasure::getSize() {
    RenderOperator* in = single();
    return in ? in->getSize() : Vector2Int{};
}

uint32_t RenderMeasure::textureTarget() {
    RenderOperator* in = single();
    return in ? in->textureTarget() : RenderOperator::textureTarget();
}

} // namespace lantern
