#pragma once
// Render operators: graph nodes whose output lives on the GPU as a colour
// texture (and optionally a depth texture) of a pixel size, held in a
// pooled off-screen target. They are the only operators the frame loop
// draws. This is the base; the targets and passes build on it.

#include <cstdint>

#include "core/Operator.h"
#include "math/Vector.h"

namespace lantern {

class FboTarget;

class RenderOperator : public Operator {
public:
    ~RenderOperator() override;

    void update() override {}
    bool isRenderable() const override { return true; }

    // Added operations, in their fixed order.
    // Draws the operator's output into the currently bound framebuffer.
    virtual void render() {}
    virtual void endRender() {}
    // GL texture names; 0 when there is nothing to read.
    virtual uint32_t getTexture() { return 0; }
    virtual uint32_t getDepthTexture() { return 0; }
    virtual FboTarget* getRenderTarget() { return target; }
    // The first input's size when there are inputs, else the own size.
    virtual Vector2Int getSize();
    // Forgets the target (the pool keeps it) and invalidates.
    virtual void dropRenderTarget();

protected:
    FboTarget* target = nullptr; // owned by the pool, not by the operator
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace lantern
