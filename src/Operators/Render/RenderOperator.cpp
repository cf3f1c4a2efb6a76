#include "Operators/Render/RenderOperator.h"

namespace lantern {

RenderOperator::~RenderOperator() = default;

Vector2Int RenderOperator::getSize() {
    if (inputs.size() > 0) {
        // A non-render first input has no size of its own to pass on.
        if (auto* first = inputAs<RenderOperator>(0)) return first->getSize();
        return {};
    }
    return {width, height};
}

void RenderOperator::dropRenderTarget() {
    target = nullptr;
    invalidate();
}

} // namespace lantern
