#pragma once
// SceneToRender: the render operator that draws a scene tree into the
// current destination. Every render walks the tree three times with one
// fresh draw context: lights register, each shadow-casting light renders
// its depth, then the image.

#include "Operators/Render/RenderOperator.h"
#include "Operators/Scene/SceneOperator.h"

namespace lantern {

// The three passes over root with `context` (fresh, as made by its
// constructor), all attributes pushed around them: pass 0 draws the tree
// (lights take GL lights, which stay on until the end); with no light
// registered the defaults of an unlit scene follow (white emission,
// lighting on, alpha blending); pass 1 renders each registered light's
// shadow map; pass 2 draws the image.
void drawScene(SceneOperator& root, SceneDrawContext& context);

class SceneToRender : public RenderOperator {
  public:
    static constexpr int32_t kTypeId = 30;
    int32_t typeId() const override { return kTypeId; }

    // While dirty: clears the flag, then brings a dirty root up to date.
    void update() override;
    // The three passes over the single input; nothing with any other
    // number of inputs.
    void render() override;
    // It owns no target: nothing to read back as depth.
    uint32_t getDepthTexture() override;
    // The size of the destination it draws into.
    Vector2Int getSize() override;
};

} // namespace lantern
