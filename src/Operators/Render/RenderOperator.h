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
    // Draws the output texture as a full-screen quad, blended over what the
    // currently bound framebuffer holds.
    virtual void render();
    virtual void endRender() {}
    // GL texture names; 0 when there is nothing to read.
    virtual uint32_t getTexture();
    // The first input's depth texture when there are inputs, else the own
    // target's.
    virtual uint32_t getDepthTexture();
    virtual FboTarget* getRenderTarget() { return target; }
    // The first input's size when there are inputs, else the own size.
    virtual Vector2Int getSize();
    // Forgets the target (handing it back to the pool) and invalidates.
    virtual void dropRenderTarget();

    // The GL binding point of getTexture: GL_TEXTURE_2D for every render
    // result except a one-dimensional bitmap upload.
    virtual uint32_t textureTarget() { return 0x0DE1; /* GL_TEXTURE_2D */ }

    // Counts the changes of the output picture: a reader that finds the
    // count it drew from (and the same versions of what else it reads)
    // would draw the same pixels again. Where getTexture draws on demand,
    // this does too. An operator that cannot tell gives a new count on
    // every call, so that its readers always draw.
    virtual uint64_t pictureVersion() { return newPictureVersion(); }

    // A count no picture had before.
    static uint64_t newPictureVersion();

  protected:
    friend class FboTargetPool; // clears `target` when the pool goes away

    // Hands the target back to the pool and forgets it.
    void forgetTarget() { forgetTarget(target); }
    // The same for any target slot of the operator.
    void forgetTarget(FboTarget*& slot);
    // The target when it exists and still belongs to this operator.
    FboTarget* ownedTarget() const;

    // The own picture was drawn again.
    void pictureChanged() { picture_ = newPictureVersion(); }
    uint64_t ownPictureVersion() const { return picture_; }

    FboTarget* target = nullptr; // owned by the pool, not by the operator
    int32_t width = 0;
    int32_t height = 0;

  private:
    uint64_t picture_ = 0;
};

// The one full-screen quad of every pass: (-1, -1) to (1, 1) with texture
// coordinates (0, 0) to (1, 1). `drawnBy` (by default the operator of the
// innermost DrawingOperatorScope) is named when the frame's bound on
// passes refuses the quad.
void drawFullScreenQuad(const Operator* drawnBy = nullptr);

// The operator whose drawing is under way, for the quads it draws through
// shared code.
class DrawingOperatorScope {
  public:
    explicit DrawingOperatorScope(const Operator* op);
    ~DrawingOperatorScope();
    DrawingOperatorScope(const DrawingOperatorScope&) = delete;
    DrawingOperatorScope& operator=(const DrawingOperatorScope&) = delete;

  private:
    const Operator* previous_;
};

// Input i of op as a render operator; null when it is absent or of
// another family.
RenderOperator* renderInput(const Operator& op, int32_t i);

} // namespace lantern
