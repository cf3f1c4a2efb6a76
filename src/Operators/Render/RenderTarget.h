#pragma once
// RenderTarget: decides where drawing goes. As a clip it makes itself the
// active destination (its own off-screen target, or the window) and
// clears it; the clips after it draw there. When another target becomes
// current it is finished: resolved and its readers invalidated.

#include "Operators/Render/RenderOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

class RenderTarget : public RenderOperator {
  public:
    // Destination value that selects the own off-screen target; any other
    // value draws into the window.
    static constexpr int32_t kOffscreen = 1;

    RenderTarget();
    ~RenderTarget() override;

    static constexpr int32_t kTypeId = 21;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void render() override;
    void endRender() override;
    // Its own depth texture; inputs are not consulted.
    uint32_t getDepthTexture() override;
    // While it is the current destination, clips may be drawing into it:
    // a new count on every call. Otherwise the count of its last clear,
    // finish or rebuild.
    uint64_t pictureVersion() override;
    // Binds the destination: the own target, or the window with the
    // viewport of the chosen screen size.
    virtual void bind();

    bool offscreen() { return destination.getValue() == kOffscreen; }
    // The size drawing lands in: the target's when off-screen, else the
    // chosen screen size.
    Vector2Int destinationSize();

    IntOperator& destination = addParameter<IntOperator>(0);
    IntOperator& widthParam = addParameter<IntOperator>(0);
    IntOperator& heightParam = addParameter<IntOperator>(0);
    IntOperator& samples = addParameter<IntOperator>(0);
    IntOperator& linearFilter = addParameter<IntOperator>(0);
    // Bit 0 clears colour, bit 1 clears depth.
    IntOperator& clearFlags = addParameter<IntOperator>(0);
    ColorOperator& clearColor = addParameter<ColorOperator>();
    IntOperator& releasable = addParameter<IntOperator>(0);

  private:
    // Takes a target of the current size when it has none (or lost it).
    void ensureTarget();
    void reconfigureTarget();
};

} // namespace lantern
