#pragma once
// SceneDustParticles: a field of camera-facing dust billboards. Particles
// are scattered by a hash chain from the seed inside a cube of the grid
// size; the vertex shader wraps them around the camera, moves them with a
// sine wave and a spherical shock wave, and picks their atlas cell by row
// (per particle) and by column (distance from the focus plane). Input: one
// render operator whose texture is the atlas. Fragments are fixed-function
// texturing.

#include <vector>

#include "Operators/Scene/SceneOperator.h"
#include "Operators/Scene/SceneProgram.h"
#include "core/CompositeOperators.h"
#include "core/MemoryBudget.h"
#include "core/ValueOperators.h"
#include "glsl/ShaderSources.h"

namespace lantern {

struct DustParticle {
    Vector3 position;
    float size = 0;
    float halfSize = 0;
    int32_t row = 0;
};

// The particles of one seed: per particle five noise values along the hash
// chain (x, y, z, size, atlas row).
std::vector<DustParticle> scatterDust(int32_t count, int32_t seed, float gridSize, Vector2 sizeRange,
                                      int32_t atlasRows);

class SceneDustParticles : public SceneOperator, public ShaderSources {
  public:
    ~SceneDustParticles() override;
    static constexpr int32_t kTypeId = 61;
    int32_t typeId() const override { return kTypeId; }
    std::vector<ShaderSource> shaderSources() const override;

    // More particles than this are refused (one warning; none are drawn).
    static constexpr int32_t kMaxParticles = 1 << 20;

    // With exactly one input: brings it up to date and makes the particles
    // again (createProgram).
    void update() override;
    // The quads, in passes 1 and 2.
    void draw(SceneDrawContext& context) override;
    // Builds the program on first use and scatters the particles.
    virtual void createProgram();

    const std::vector<DustParticle>& particles() const { return particles_; }
    const SceneProgram& program() const { return program_; }

    IntOperator& count = addParameter<IntOperator>(0);
    IntOperator& seed = addParameter<IntOperator>(0);
    FloatOperator& gridSize = addParameter<FloatOperator>(0.0f);
    Vector2FloatOperator& sizeRange = addParameter<Vector2FloatOperator>();
    Vector3FloatOperator& offset = addParameter<Vector3FloatOperator>();
    FloatOperator& focusDistance = addParameter<FloatOperator>(0.0f);
    FloatOperator& focusRange = addParameter<FloatOperator>(0.0f);
    Vector2IntOperator& textureCells = addParameter<Vector2IntOperator>(); // x rows, y columns
    Vector3FloatOperator& waveOffset = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& waveFrequency = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& waveAmplitude = addParameter<Vector3FloatOperator>();
    Vector3FloatOperator& waveCenter = addParameter<Vector3FloatOperator>();
    FloatOperator& waveCenterDist = addParameter<FloatOperator>(0.0f);
    FloatOperator& waveThickness = addParameter<FloatOperator>(0.0f);
    FloatOperator& waveIntensity = addParameter<FloatOperator>(0.0f);

    // Locations the generic attributes are bound to.
    static constexpr GLuint kVertexAddLocation = 1;
    static constexpr GLuint kRowLocation = 2;

  private:
    // The quads of the particles in one vertex buffer (position, corner
    // offset, atlas row per vertex), made on the first draw after the
    // particles were scattered.
    void uploadQuads();

    SceneProgram program_;
    std::vector<DustParticle> particles_;
    MemoryCharge memory_; // the particles and their vertex buffer
    GLuint quads_ = 0;
    bool quadsCurrent_ = false;
    bool warnedCount_ = false;
};

// The vertex text, for the compile test.
extern const char* const kDustVertexShader;

} // namespace lantern
