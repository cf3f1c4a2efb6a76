#pragma once
// SceneWireDeform: bends the meshes below it along a path spline in the
// vertex shader. The spline is sampled into a float texture (one row per
// sample: point, direction, extra scale from an optional second spline);
// each vertex's coordinate along the map axis picks the place on the
// path, and the other two coordinates span a frame there, scaled and
// turned along the way. Lit per vertex by GL lights 0 and 1; textures on
// units 0 (colour) and 1 (gloss, optional) come from SetTexture nodes.
// Needs vertex texture units; without them it draws nothing.

#include <cstdint>
#include <vector>

#include "Operators/Scene/SceneOperator.h"
#include "Operators/Scene/SceneProgram.h"
#include "core/CompositeOperators.h"
#include "core/MemoryBudget.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

class SplineOperator;

// The rows of the spline texture: for row i of `resolution` (at least 2),
// u = range.x + i / (resolution - 1) x (range.y - range.x); texel 0 the
// path at u, texel 1 the unit direction to the path at u + step, texel 2
// the extra spline at u (zero without one), texel 3 zero. Three floats a
// texel, four texels a row.
std::vector<float> sampleSplineRows(SplineOperator& path, SplineOperator* extra, int32_t resolution,
                                    Vector2 range, float step);

// Object coordinates into the map system, whose y axis is the map axis:
// columns y = axis, x = normalize(axis x up), z = x x y, inverted.
Matrix4 wireMapMatrix(Vector3 mapAxis, Vector3 upAxis);

class SceneWireDeform : public SceneOperator, public ShaderSources {
  public:
    static constexpr int32_t kTypeId = 80;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override;

    // While dirty, with two or three inputs: createProgram.
    void update() override;
    // The child alone in the setup pass; bent in the other passes.
    void draw(SceneDrawContext& context) override;
    // Takes the parameters, builds the program once per gloss setting and
    // the spline texture when the splines or the sampling changed.
    virtual void createProgram();

    const SceneProgram& program() const { return program_; }
    GLuint splineTexture() const { return splineTexture_; }
    // How often the spline texture was made; for tests.
    int32_t textureBuilds() const { return textureBuilds_; }
    // The resolution in use: the parameter, at least 2.
    int32_t resolutionInUse() const { return resolution_; }

    Vector3FloatOperator& mapAxis = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& upAxis = addParameter<Vector3FloatOperator>();
    FloatOperator& uStart = addParameter<FloatOperator>(0.0f);
    FloatOperator& uLength = addParameter<FloatOperator>(0.0f);
    IntOperator& resolution = addParameter<IntOperator>(0);
    Vector2FloatOperator& splineValueRange = addParameter<Vector2FloatOperator>();
    FloatOperator& directionStep = addParameter<FloatOperator>(0.0f);
    FloatOperator& scale = addParameter<FloatOperator>(0.0f);
    FloatOperator& deltaScale = addParameter<FloatOperator>(0.0f);
    FloatOperator& rotation = addParameter<FloatOperator>(0.0f); // degrees
    FloatOperator& deltaRotation = addParameter<FloatOperator>(0.0f);
    FloatOperator& deltaOrigin = addParameter<FloatOperator>(0.0f);
    IntOperator& glossMap = addParameter<IntOperator>(0);
    FloatOperator& pointSizeScale = addParameter<FloatOperator>(0.0f);
    FloatOperator& pointSizeRangeMin = addParameter<FloatOperator>(0.0f);
    FloatOperator& pointSizeRangeMax = addParameter<FloatOperator>(0.0f);

    ~SceneWireDeform() override;

  private:
    void buildSplineTexture();

    // The parameter values taken at the last createProgram.
    Vector3 upAxis_;
    float uStart_ = 0, uLength_ = 0;
    int32_t resolution_ = 2;
    bool warnedResolution_ = false;
    Vector2 range_;
    float step_ = 0, scale_ = 0, deltaScale_ = 0;
    float rotation_ = 0, deltaRotation_ = 0; // radians
    float deltaOrigin_ = 0;
    Matrix4 map_;

    SceneProgram program_;
    int32_t programGloss_ = -1; // gloss setting the program was built for; -1 none
    GLuint splineTexture_ = 0;
    MemoryCharge splineMemory_; // the rows sampled and their texture
    int32_t textureBuilds_ = 0;
    // Versions of the path, the extra spline and parameters 5 to 7 when
    // the texture was made.
    int32_t seenPath_ = -1, seenExtra_ = -1, seenResolution_ = -1, seenRange_ = -1, seenStep_ = -1;
};

extern const char* const kWireDeformVertexShader;
extern const char* const kWireDeformFragmentShader;

} // namespace lantern
