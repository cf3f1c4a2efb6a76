#pragma once
// PointLight and SceneSpotLight: fixed-function lights at the node's
// origin. In the setup pass each takes the first free GL light and
// registers in the draw context (a spot light with its shadow record); the
// GL light stays on until the scene is finished, so it lights the image.
// In every pass the children are drawn.

#include <memory>

#include "Operators/Render/RenderTarget.h"
#include "Operators/Scene/SceneOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

// What both lights share: colours, intensities, attenuation, registration.
class LightOperator : public SceneOperator {
  public:
    void draw(SceneDrawContext& context) override;
    // Takes a free GL light and sets it up (nothing when disabled or when
    // all eight GL lights are taken). Returns the GL light, 0 for none.
    virtual uint32_t setupLight() = 0;

    ColorOperator& ambient = addParameter<ColorOperator>();
    ColorOperator& diffuse = addParameter<ColorOperator>();
    ColorOperator& specular = addParameter<ColorOperator>();
    // x scales ambient, y diffuse, z specular; alpha is not scaled.
    Vector3FloatOperator& intensity = addParameter<Vector3FloatOperator>();
    // Constant, linear, quadratic.
    Vector3FloatOperator& attenuation = addParameter<Vector3FloatOperator>();

  protected:
    // The first GL light that is not enabled, 0 when all eight are, with
    // position (0, 0, 0, 1), colours and attenuation set; lighting and the
    // light switched on.
    uint32_t setupCommonLight();
    // Writes the light's shadow record; point lights cast none.
    virtual void fillRecord(LightShadowRecord& record, uint32_t glLight) {
        (void)record;
        (void)glLight;
    }
};

class PointLight : public LightOperator {
  public:
    static constexpr int32_t kTypeId = 55;
    int32_t typeId() const override { return kTypeId; }
    uint32_t setupLight() override;

    IntOperator& enabled = addParameter<IntOperator>(0);
};

class SceneSpotLight : public LightOperator {
  public:
    ~SceneSpotLight() override;
    static constexpr int32_t kTypeId = 96;
    int32_t typeId() const override { return kTypeId; }
    uint32_t setupLight() override;

    FloatOperator& spotCutoff = addParameter<FloatOperator>(0.0f); // degrees
    FloatOperator& spotExponent = addParameter<FloatOperator>(0.0f);
    IntOperator& enabled = addParameter<IntOperator>(0);
    IntOperator& castsShadow = addParameter<IntOperator>(0);
    IntOperator& shadowMapSize = addParameter<IntOperator>(0); // pixels, square
    FloatOperator& polygonOffsetFactor = addParameter<FloatOperator>(0.0f);
    FloatOperator& polygonOffsetUnits = addParameter<FloatOperator>(0.0f);

    // The depth target of the shadow pass; null until the light is first set up.
    RenderTarget* shadowTarget() const { return shadowTarget_.get(); }

  protected:
    void fillRecord(LightShadowRecord& record, uint32_t glLight) override;

  private:
    // Makes the shadow target when there is none or when the size or the
    // offsets changed since it was made.
    void ensureShadowTarget();
    void dropShadowTarget();

    std::unique_ptr<RenderTarget> shadowTarget_;
    // Parameter values the target was made with.
    int32_t madeSize_ = 0;
    float madeFactor_ = 0, madeUnits_ = 0;
};

} // namespace lantern
