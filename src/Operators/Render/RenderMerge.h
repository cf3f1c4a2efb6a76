#pragma once
// RenderMerge: renders its further inputs into the RenderTarget given as
// its first input and hands that target's image on. The depth texture
// comes from the input chosen by the depth source index.

#include "Operators/Render/RenderOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

class RenderTarget;

class RenderMerge : public RenderOperator {
  public:
    static constexpr int32_t kTypeId = 26;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void render() override;
    uint32_t getTexture() override;
    uint32_t getDepthTexture() override;
    // The first input's, after drawing when dirty (as getTexture does);
    // a new count on every call when the depth comes from another input.
    uint64_t pictureVersion() override;

    IntOperator& depthSource = addParameter<IntOperator>(0);

  private:
    // The first input when the merge can run: two or more inputs, the
    // first a RenderTarget.
    RenderTarget* mergeTarget() const;
};

} // namespace lantern
