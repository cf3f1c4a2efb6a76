#pragma once
// Camera: projection, view and clear around one child. In the draw pass it
// clears, sets the frustum and records its view-projection pair in the
// demo context's camera store (the previous pair is kept for motion blur);
// in the setup pass it sets the view so that lights land where the image
// will put them; in the shadow pass the light's view stays.

#include "Operators/Scene/SceneOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

class Camera : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 32;
    int32_t typeId() const override { return kTypeId; }

    // Brings the child up to date only when there is exactly one.
    void update() override;
    // Sets and restores its matrices even without a child.
    void draw(SceneDrawContext& context) override;

    IntOperator& unused1 = addParameter<IntOperator>(0);
    Vector3FloatOperator& eye = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& target = addParameter<Vector3FloatOperator>();
    FloatOperator& roll = addParameter<FloatOperator>(0.0f); // radians about the viewing direction
    Vector3FloatOperator& unused2 = addParameter<Vector3FloatOperator>();
    FloatOperator& fieldOfView = addParameter<FloatOperator>(0.0f); // degrees
    Vector2FloatOperator& zoom = addParameter<Vector2FloatOperator>();
    Vector2FloatOperator& lensShift = addParameter<Vector2FloatOperator>();
    FloatOperator& aspectRatio = addParameter<FloatOperator>(0.0f);
    IntOperator& clearFlags = addParameter<IntOperator>(0); // bit 0 colour, bit 1 depth
    ColorOperator& clearColor = addParameter<ColorOperator>();
    FloatOperator& nearPlane = addParameter<FloatOperator>(0.0f);
    FloatOperator& farPlane = addParameter<FloatOperator>(0.0f);
    Vector3FloatOperator& eyeOffset = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& targetOffset = addParameter<Vector3FloatOperator>();

  private:
    void clearAndProject();
    void loadView(SceneDrawContext& context);
    void recordMatrices();
};

} // namespace lantern
