#pragma once
// Layer2D: draws its input as a positioned, scaled, rotated and tinted
// quad into the current destination with free blending. Sizes are worked
// out in pixels of the destination, so a layer keeps its input's aspect
// ratio unless it is stretched.

#include "Operators/Render/RenderOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

// Where a layer lands, in fractions of the destination (0..1 across,
// before the rotation), and its size in pixels.
struct LayerRect {
    int32_t pixelWidth = 0, pixelHeight = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
};

struct LayerPlacement {
    Vector2Int destination; // W x H
    Vector2Int input;       // w x h
    float position[2] = {0, 0};
    float anchor[2] = {0, 0};
    float scale[2] = {1, 1};
    bool stretch = false;
};

// False when the sizes leave nothing to draw (an empty destination, or an
// empty input whose aspect ratio the layer would keep).
bool placeLayer(const LayerPlacement& p, LayerRect& out);

class Layer2D : public RenderOperator {
  public:
    static constexpr int32_t kTypeId = 15;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void render() override;

    Vector2FloatOperator& position = addParameter<Vector2FloatOperator>();
    Vector2FloatOperator& anchor = addParameter<Vector2FloatOperator>();
    Vector2FloatOperator& scale = addParameter<Vector2FloatOperator>();
    FloatOperator& rotation = addParameter<FloatOperator>(0.0f); // degrees, counter-clockwise
    ColorOperator& color = addParameter<ColorOperator>();
    // GL blend factors and equations, passed to GL unchecked.
    IntOperator& srcColorFactor = addParameter<IntOperator>(0);
    IntOperator& srcAlphaFactor = addParameter<IntOperator>(0);
    IntOperator& dstColorFactor = addParameter<IntOperator>(0);
    IntOperator& dstAlphaFactor = addParameter<IntOperator>(0);
    IntOperator& colorEquation = addParameter<IntOperator>(0);
    IntOperator& alphaEquation = addParameter<IntOperator>(0);
    IntOperator& stretch = addParameter<IntOperator>(0);
    IntOperator& unused1 = addParameter<IntOperator>(0);

  private:
    // With a colour alpha of 0 under SRC_ALPHA, destination factors ONE or
    // ONE_MINUS_SRC_ALPHA and ADD equations, drawing cannot change a pixel.
    bool leavesDestinationUnchanged();
    // ONE / ZERO with ADD: drawing with blending off gives the same pixels.
    bool blendingIsACopy();
    // The placed quad with the layer's rotation, blending and tint.
    void drawLayer(const LayerPlacement& p, const LayerRect& r, uint32_t texture, uint32_t binding);
};

} // namespace lantern
