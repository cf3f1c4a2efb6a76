#pragma once
// The scene nodes that set fixed-function state for their subtree and give
// it back afterwards: Material, Fog, DrawStyle, ZBuffer, SceneBlendMode,
// SceneClipPlane and SetTexture. Integer parameters that feed GL hold GL
// enum values and are passed on unchanged; colours are 8-bit channels
// divided by 255.

#include <array>

#include "Operators/Scene/SceneOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

// Front-face material for each child, in the shadow and draw passes.
class Material : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 34;
    int32_t typeId() const override { return kTypeId; }
    void draw(SceneDrawContext& context) override;

    ColorOperator& ambient = addParameter<ColorOperator>();
    ColorOperator& diffuse = addParameter<ColorOperator>();
    ColorOperator& specular = addParameter<ColorOperator>();
    ColorOperator& emission = addParameter<ColorOperator>();
    FloatOperator& shininess = addParameter<FloatOperator>(0.0f);
    IntOperator& vertexColors = addParameter<IntOperator>(0);  // non-zero: vertex colours drive diffuse
    IntOperator& allowBlending = addParameter<IntOperator>(0); // lets SceneBlendMode below act
};

// Fixed-function fog for the children, in the draw pass. Needs at least
// one child.
class Fog : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 43;
    int32_t typeId() const override { return kTypeId; }
    void draw(SceneDrawContext& context) override;
    // The fog term for a generated program.
    std::string getVertexCode() override;
    std::string getFragmentCode() override;

    IntOperator& mode = addParameter<IntOperator>(0); // GL_LINEAR, GL_EXP, GL_EXP2
    ColorOperator& color = addParameter<ColorOperator>();
    FloatOperator& density = addParameter<FloatOperator>(0.0f);
    FloatOperator& start = addParameter<FloatOperator>(0.0f);
    FloatOperator& end = addParameter<FloatOperator>(0.0f);
};

// Culling, polygon mode, alpha test and line width for each child.
class DrawStyle : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 49;
    int32_t typeId() const override { return kTypeId; }
    void draw(SceneDrawContext& context) override;

    // 0 front drawn, back culled; 1 back drawn, front culled; 2 both
    // drawn, no culling; anything else as 0.
    IntOperator& faces = addParameter<IntOperator>(0);
    IntOperator& polygonMode = addParameter<IntOperator>(0); // 0 points, 1 lines, else filled
    IntOperator& alphaTest = addParameter<IntOperator>(0);
    IntOperator& alphaFunction = addParameter<IntOperator>(0);
    FloatOperator& alphaReference = addParameter<FloatOperator>(0.0f);
    FloatOperator& lineWidth = addParameter<FloatOperator>(0.0f);
};

// Depth test and depth writes for one child, in the draw pass.
class ZBuffer : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 47;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void draw(SceneDrawContext& context) override;

    // 0 test and write, 1 test only, 2 no test; other values leave both.
    IntOperator& depthMode = addParameter<IntOperator>(0);
    IntOperator& depthFunction = addParameter<IntOperator>(0);
};

// Separate blend factors and equations for each child, applied only under
// a Material that allows blending.
class SceneBlendMode : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 35;
    int32_t typeId() const override { return kTypeId; }
    void draw(SceneDrawContext& context) override;

    IntOperator& srcColorFactor = addParameter<IntOperator>(0);
    IntOperator& srcAlphaFactor = addParameter<IntOperator>(0);
    IntOperator& dstColorFactor = addParameter<IntOperator>(0);
    IntOperator& dstAlphaFactor = addParameter<IntOperator>(0);
    IntOperator& colorEquation = addParameter<IntOperator>(0);
    IntOperator& alphaEquation = addParameter<IntOperator>(0);
};

// One user clip plane for one child, in every pass, taking the next free
// GL clip plane.
class SceneClipPlane : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 51;
    int32_t typeId() const override { return kTypeId; }
    // Recomputes the plane.
    void update() override;
    void draw(SceneDrawContext& context) override;

    // (A, B, C, D) in the node's coordinates.
    const std::array<double, 4>& plane() const { return plane_; }

    Vector3FloatOperator& point = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& rotation = addParameter<Vector3FloatOperator>(); // radians
    // 1 keeps the side the turned +z points to, 2 clips nothing, else the other side.
    IntOperator& mode = addParameter<IntOperator>(0);

  private:
    std::array<double, 4> plane_{0, 0, 1, 0};
};

// Binds the texture of a render result (input 1) on unit 0 or 1 for the
// child scene (input 0), in the draw pass; mesh drawing below then feeds
// that unit's texture coordinates.
class SetTexture : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 36;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void draw(SceneDrawContext& context) override;
    // One child, the first input, exactly when both inputs are there.
    int32_t getChildCount() override;
    SceneOperator* getChild(int32_t index) override;

    IntOperator& unit = addParameter<IntOperator>(0);
    IntOperator& unused1 = addParameter<IntOperator>(0);
    IntOperator& wrapS = addParameter<IntOperator>(0);
    IntOperator& wrapT = addParameter<IntOperator>(0);
};

} // namespace lantern
