#pragma once
// RenderMeasure: passes its single input through unchanged; its two
// parameters are read from the file and used by nothing.

#include "Operators/Render/RenderOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

class RenderMeasure : public RenderOperator {
  public:
    static constexpr int32_t kTypeId = 77;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void render() override;
    void endRender() override;
    uint32_t getTexture() override;
    uint32_t getDepthTexture() override;
    FboTarget* getRenderTarget() override;
    Vector2Int getSize() override;
    uint32_t textureTarget() override;
    uint64_t pictureVersion() override;

    ColorOperator& unused1 = addParameter<ColorOperator>();
    IntOperator& unused2 = addParameter<IntOperator>(0);

  private:
    // The input when there is exactly one render operator input.
    RenderOperator* single() const;
};

} // namespace lantern
