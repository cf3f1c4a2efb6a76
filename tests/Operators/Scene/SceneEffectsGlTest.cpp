// The shader effect nodes: dust particles scattered by seed, the normal
// mapper's lighting, the wire deform's spline texture and its bending on
// the GPU checked against the CPU mesh deform, program building, and
// golden frames of one scene with all three.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Mesh/MeshPrimitives.h"
#include "Operators/Scene/SceneDustParticles.h"
#include "Operators/Scene/SceneNormalMapper.h"
#include "Operators/Scene/SceneProgram.h"
#include "Operators/Scene/SceneReplicate.h"
#include "Operators/Scene/SceneSelect.h"
#include "Operators/Scene/SceneToRender.h"
#include "Operators/Scene/SceneTransform.h"
#include "Operators/Scene/SceneWireDeform.h"
#include "Operators/Scene/StateNodes.h"
#include "SceneKit.h"
#include "TestKit.h"
#include "core/MemoryBudget.h"

namespace lantern::testing {
namespace {

namespace fs = std::filesystem;
using SceneEffects = GlFixture;

// A colour and depth framebuffer of its own size, bound while it lives.
class OffscreenFrame {
  public:
    OffscreenFrame(int w, int h) : w_(w), h_(h) {
        glGetIntegerv(GL_VIEWPORT, viewport_);
        gl::glGenFramebuffersEXT(1, &fbo_);
        gl::glGenRenderbuffersEXT(2, rb_);
        gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb_[0]);
        gl::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, w, h);
        gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb_[1]);
        gl::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, w, h);
        gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
        gl::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                         rb_[0]);
        gl::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         rb_[1]);
        glViewport(0, 0, w, h);
    }
    ~OffscreenFrame() {
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl::glDeleteFramebuffersEXT(1, &fbo_);
        gl::glDeleteRenderbuffersEXT(2, rb_);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    }
    std::vector<Rgba> pixels() const { return readFrame(w_, h_); }

  private:
    int w_, h_;
    GLuint fbo_ = 0, rb_[2] = {};
    GLint viewport_[4] = {};
};

// The fixed-function lighting of the effect tests: light 0 red from +z,
// a material that shows diffuse light only.
void redLightAndDiffuseMaterial() {
    const GLfloat red[4] = {1, 0, 0, 1}, black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    const GLfloat fromFront[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, fromFront);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, red);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
}

TEST_F(SceneEffects, DustScatterRepeatsForTheSameSeed) {
    const auto a = scatterDust(50, 1234, 8, {0.1f, 0.3f}, 4);
    const auto b = scatterDust(50, 1234, 8, {0.1f, 0.3f}, 4);
    const auto c = scatterDust(50, 1235, 8, {0.1f, 0.3f}, 4);
    ASSERT_EQ(a.size(), 50u);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].row, b[i].row);
        EXPECT_EQ(a[i].halfSize, a[i].size * 0.5f);
        // Noise in (-1, 1] x 8 - 4: the shader wraps them about the camera.
        EXPECT_GT(a[i].position.x, -12.0f);
        EXPECT_LE(a[i].position.x, 4.0f);
        EXPECT_GE(a[i].size, 0.1f - 0.2f); // noise lies in (-1, 1]: sizes may fall below the minimum
        EXPECT_LE(a[i].size, 0.3f);
        EXPECT_GE(a[i].row, -3);
        EXPECT_LE(a[i].row, 3);
        differ += a[i].position == c[i].position ? 0 : 1;
    }
    EXPECT_GT(differ, 45);

    // The node regenerates on every update with the same result.
    auto atlas = FixedTexture::solid(2, 2, {255, 255, 255, 255});
    SceneDustParticles dust;
    dust.addInput(atlas.get());
    dust.count.setValue(50);
    dust.seed.setValue(1234);
    dust.gridSize.setValue(8);
    dust.sizeRange.setComponents({0.1f, 0.3f});
    dust.textureCells.setComponents({4, 1});
    dust.update();
    const auto first = dust.particles();
    dust.update();
    ASSERT_EQ(dust.particles().size(), 50u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(dust.particles()[i].position, a[i].position);
    EXPECT_NE(dust.program().program(), 0u);
    EXPECT_EQ(dust.program().builds(), 1);
}

TEST_F(SceneEffects, DustRefusesCountsAboveTheCapOnceAndKeepsWorking) {
    auto atlas = FixedTexture::solid(2, 2, {255, 255, 255, 255});
    SceneDustParticles dust;
    dust.addInput(atlas.get());
    dust.count.setValue(SceneDustParticles::kMaxParticles + 1);
    ::testing::internal::CaptureStderr();
    dust.update();
    dust.update();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dust.particles().empty());
    EXPECT_NE(err.find("refused"), std::string::npos);
    EXPECT_EQ(err.find("refused"), err.rfind("refused")) << "one warning";
    dust.count.setValue(-5);
    dust.update();
    EXPECT_TRUE(dust.particles().empty());
    dust.count.setValue(3);
    dust.update();
    EXPECT_EQ(dust.particles().size(), 3u);
}

// The particles and their vertex buffer count against the memory budget
// while they live: past it, scattering them is the budget's error naming
// the node, not an allocation of gigabytes.
TEST_F(SceneEffects, DustParticlesAreChargedToTheMemoryBudget) {
    auto atlas = FixedTexture::solid(2, 2, {255, 255, 255, 255});
    const size_t before = memoryBudgetInUse();
    {
        SceneDustParticles dust;
        dust.addInput(atlas.get());
        dust.count.setValue(1000);
        dust.update();
        EXPECT_GE(memoryBudgetInUse() - before, 1000u * sizeof(DustParticle));
    }
    EXPECT_EQ(memoryBudgetInUse(), before);
    const size_t limit = memoryBudgetLimit();
    setMemoryBudgetLimit(before + 1000 * sizeof(DustParticle));
    SceneDustParticles many;
    many.addInput(atlas.get());
    many.count.setValue(100000);
    try {
        many.update();
        ADD_FAILURE() << "100,000 particles fit in a budget for 1,000";
    } catch (const MemoryBudgetExceeded& e) {
        EXPECT_NE(std::string(e.what()).find("SceneDustParticles"), std::string::npos) << e.what();
    }
    setMemoryBudgetLimit(limit);
    EXPECT_TRUE(many.particles().empty());
}

TEST_F(SceneEffects, DustDrawsTexturedQuadsWhereTheParticlesWrap) {
    auto atlas = FixedTexture::solid(2, 2, {0, 255, 0, 255});
    SceneDustParticles dust;
    dust.addInput(atlas.get());
    dust.count.setValue(1);
    dust.seed.setValue(7);
    dust.gridSize.setValue(4);
    dust.sizeRange.setComponents({0.8f, 0.8f});
    dust.focusRange.setValue(1);
    dust.textureCells.setComponents({1, 1});
    dust.update();
    ASSERT_EQ(dust.particles().size(), 1u);
    const Vector3 p = dust.particles()[0].position;
    // Wrapped about the camera at the origin into -2..2.
    auto wrap = [](float v) { return v - 4.0f * std::floor(v / 4.0f) - 2.0f; };
    const float x = wrap(p.x), y = wrap(p.y);

    orthoView(2.5f);
    SceneDrawContext context;
    dust.draw(context);
    EXPECT_EQ(pixelAt(x, y, 2.5f)[1], 255);
    EXPECT_EQ(pixelAt(x, y, 2.5f)[0], 0);
    EXPECT_FALSE(lit(pixelAt(x + 0.6f, y, 2.5f)));
    EXPECT_NEAR(litPixels(readFrame(64, 64)), 10 * 10, 30); // 0.8 of 5 units over 64 pixels
    // Nothing in the setup pass.
    orthoView(2.5f);
    context.pass = kSetupPass;
    dust.draw(context);
    EXPECT_EQ(litPixels(readFrame(64, 64)), 0);
}

TEST_F(SceneEffects, NormalMapperAddsLightZeroWithNoLightsRegistered) {
    auto mesh = quadMesh(-1, -1, 1, 1);
    auto leaf = leafOf(*mesh);
    auto base = FixedTexture::solid(4, 4, {255, 255, 255, 255});
    auto flat = FixedTexture::solid(4, 4, {128, 128, 255, 128}); // normal +z, mid height
    SceneNormalMapper mapper;
    mapper.addInput(leaf.get());
    mapper.addInput(base.get());
    mapper.addInput(flat.get());

    orthoView(2);
    redLightAndDiffuseMaterial();
    SceneDrawContext context; // lightCount 0
    mapper.draw(context);
    ASSERT_NE(mapper.program().program(), 0u);
    const Rgba centre = pixelAt(0, 0, 2);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 10);
    EXPECT_FALSE(lit(pixelAt(1.5f, 1.5f, 2)));
    EXPECT_FALSE(context.tangentAttributes);
    EXPECT_FALSE(context.textureUnits[0].coordsEnabled);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);

    // A normal map tilted away from the light darkens the picture.
    auto tilted = FixedTexture::solid(4, 4, {255, 128, 128, 128}); // normal +x
    SceneNormalMapper away;
    away.addInput(leaf.get());
    away.addInput(base.get());
    away.addInput(tilted.get());
    orthoView(2);
    away.draw(context);
    EXPECT_LT(pixelAt(0, 0, 2)[0], 40);

    // Two inputs: nothing, not even the child.
    SceneNormalMapper lacking;
    lacking.addInput(leaf.get());
    lacking.addInput(base.get());
    orthoView(2);
    lacking.draw(context);
    EXPECT_EQ(litPixels(readFrame(64, 64)), 0);
    EXPECT_EQ(lacking.getChildCount(), 0);
    EXPECT_EQ(mapper.getChildCount(), 1);
}

TEST_F(SceneEffects, ProgramThatFailsPrintsItsLogOnceAndIsNotRebuilt) {
    SceneProgram p;
    ::testing::internal::CaptureStderr();
    p.build({"#version 120\nvoid main() { gl_Position = undefinedThing; }\n"}, {});
    p.build({"#version 120\nvoid main() { gl_Position = undefinedThing; }\n"}, {});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.program(), 0u);
    EXPECT_TRUE(p.tried());
    EXPECT_EQ(p.builds(), 0);
    EXPECT_NE(err.find("undefinedThing"), std::string::npos) << err;
    EXPECT_EQ(err.find("failed"), err.rfind("failed")) << "printed once: " << err;
}

// A path along +x: u runs from x = 0 to x = 1.
Vector3 alongX(float u) {
    return {u, 0, 0};
}

struct WireScene {
    std::unique_ptr<test::FixedMesh> mesh = quadMesh(-0.5f, 0, 0.5f, 1);
    std::unique_ptr<MeshToScene> leaf = leafOf(*mesh);
    std::unique_ptr<FixedTexture> white = FixedTexture::solid(2, 2, {255, 255, 255, 255});
    SetTexture textured;
    FunctionSpline path{alongX};
    SceneWireDeform wire;

    WireScene() {
        textured.addInput(leaf.get());
        textured.addInput(white.get());
        textured.wrapS.setValue(GL_REPEAT);
        textured.wrapT.setValue(GL_REPEAT);
        wire.addInput(&textured);
        wire.addInput(&path);
        wire.mapAxis.setComponents({0, 1, 0});
        wire.upAxis.setComponents({0, 0, 1});
        wire.uLength.setValue(1);
        wire.resolution.setValue(16);
        wire.splineValueRange.setComponents({0, 1});
        wire.directionStep.setValue(0.01f);
        wire.scale.setValue(1);
    }
};

std::vector<float> splineTexels(GLuint texture, int rows) {
    std::vector<float> out(size_t(rows) * 12);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// A resolution past the driver's largest texture samples that many rows
// (a spline texture GL can make), not an array of a hundred million.
TEST_F(SceneEffects, WireDeformResolutionStopsAtTheLargestTexture) {
    GLint maxRows = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxRows);
    WireScene s;
    s.path.set([](float u) { return Vector3{u, 0, 0}; });
    s.wire.resolution.setValue(100'000'000);
    ::testing::internal::CaptureStderr();
    s.wire.update();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("largest texture"), std::string::npos);
    EXPECT_EQ(s.wire.resolutionInUse(), maxRows);
    const std::vector<float> t = splineTexels(s.wire.splineTexture(), maxRows);
    EXPECT_EQ(t[size_t(maxRows - 1) * 12], 1.0f);
}

TEST_F(SceneEffects, WireDeformTextureSamplesTheRangeEndsAtLowResolutions) {
    for (int32_t resolution : {2, 1, 0, -3}) {
        WireScene s;
        s.path.set([](float u) { return Vector3{u * u, 2 * u, 7}; });
        s.wire.resolution.setValue(resolution);
        s.wire.splineValueRange.setComponents({0.25f, 1.75f});
        s.wire.update();
        ASSERT_EQ(s.wire.resolutionInUse(), 2) << resolution;
        const std::vector<float> t = splineTexels(s.wire.splineTexture(), 2);
        EXPECT_EQ(t[0], 0.25f * 0.25f);
        EXPECT_EQ(t[1], 0.5f);
        EXPECT_EQ(t[12], 1.75f * 1.75f);
        EXPECT_EQ(t[13], 3.5f);
        EXPECT_EQ(t[6], 0.0f) << "no extra spline: zero";
        const float dx = (0.26f * 0.26f - 0.0625f), dy = 0.02f;
        EXPECT_NEAR(t[3], dx / std::sqrt(dx * dx + dy * dy), 1e-3);
    }
}

TEST_F(SceneEffects, WireDeformRebuildsItsTextureOnlyForSplinesAndSampling) {
    WireScene s;
    s.wire.update();
    EXPECT_EQ(s.wire.textureBuilds(), 1);
    s.wire.scale.setValue(2);
    s.wire.rotation.setValue(30);
    s.wire.update();
    EXPECT_EQ(s.wire.textureBuilds(), 1);
    s.wire.resolution.setValue(32);
    s.wire.update();
    EXPECT_EQ(s.wire.textureBuilds(), 2);
    s.wire.splineValueRange.setComponents({0, 2});
    s.wire.update();
    s.wire.directionStep.setValue(0.02f);
    s.wire.update();
    s.path.set([](float u) { return Vector3{0, u, 0}; });
    s.wire.update();
    EXPECT_EQ(s.wire.textureBuilds(), 5);
    FunctionSpline extra([](float) { return Vector3{1, 1, 0}; });
    s.wire.addInput(&extra);
    s.wire.invalidate();
    s.wire.update();
    EXPECT_EQ(s.wire.textureBuilds(), 6);
    EXPECT_EQ(splineTexels(s.wire.splineTexture(), 32)[6], 1.0f);
}

TEST_F(SceneEffects, TwoWireDeformsWithDifferentGlossBuildOneProgramEach) {
    WireScene a, b;
    b.wire.glossMap.setValue(1);
    SceneAdd both;
    both.addInput(&a.wire);
    both.addInput(&b.wire);
    SceneToRender render;
    render.addInput(&both);
    for (int frame = 0; frame < 4; ++frame) {
        orthoView(2);
        a.wire.invalidate();
        b.wire.invalidate();
        render.render();
    }
    EXPECT_EQ(a.wire.program().builds(), 1);
    EXPECT_EQ(b.wire.program().builds(), 1);
    EXPECT_NE(a.wire.program().program(), 0u);
    EXPECT_NE(b.wire.program().program(), 0u);
    // Its own setting changed: that node alone builds again.
    b.wire.glossMap.setValue(0);
    render.render();
    EXPECT_EQ(a.wire.program().builds(), 1);
    EXPECT_EQ(b.wire.program().builds(), 2);
}

TEST_F(SceneEffects, WireDeformLaysTheMeshAlongThePath) {
    WireScene s;
    SceneToRender render;
    render.addInput(&s.wire);
    orthoView(2);
    render.render();
    // The unit square x -0.5..0.5, y 0..1 now runs along +x, its width
    // across y (mesh +x goes to -y).
    EXPECT_TRUE(lit(pixelAt(0.5f, 0.25f, 2)));
    EXPECT_TRUE(lit(pixelAt(0.9f, -0.4f, 2)));
    EXPECT_FALSE(lit(pixelAt(-0.25f, 0.75f, 2)));
    EXPECT_FALSE(lit(pixelAt(1.2f, 0, 2)));
    EXPECT_NEAR(litPixels(readFrame(64, 64)), 16 * 16, 40);
}

// The same mesh bent by the GPU node and by the CPU mesh modifier gives
// the same picture when the CPU follows what the node's texture lookup
// reads: the curve sampled at 512 rows, read at t x 512 rows (t kept half a
// row inside the ends), between the row below and the one above. (At this
// resolution the read and the curve itself differ by less than a pixel;
// the rule's own pictures are in SceneNodeRulesGlTest.)
TEST_F(SceneEffects, GpuAndCpuWireDeformsAgree) {
    auto arc = [](float u) {
        const float a = u * 1.5f;
        return Vector3{std::cos(a) * 1.2f - 0.6f, std::sin(a) * 1.2f - 0.6f, 0};
    };
    auto lookedUpAt = [arc](int rows) {
        return [arc, rows](float u) {
            if (u > 1) {
                // Asked past the end only for the direction at the end, which
                // the node reads from its direction texels: on along the last rows.
                const Vector3 end = arc(1), before = arc(float(rows - 2) / float(rows - 1));
                return end + (end - before) * ((u - 1) * float(rows - 1));
            }
            const float t = std::clamp(u, 0.5f / float(rows), 1 - 0.5f / float(rows));
            const float row = t * float(rows);
            const int k = int(std::floor(row));
            const float f = row - float(k);
            const Vector3 a = arc(float(k) / float(rows - 1)),
                          b = arc(float(std::min(k + 1, rows - 1)) / float(rows - 1));
            return a + (b - a) * f;
        };
    };
    Plane plane;
    plane.gridPoints.setComponents({3, 41});
    plane.size.setComponents({0.3f, 1});
    SceneTransform lift; // the plane spans y -0.5..0.5; the deform wants 0..1
    FunctionSpline pathGpu(arc);

    // GPU: SetTexture(white) below the deform, the plane lifted by +0.5 in y.
    auto planeLeaf = leafOf(plane);
    lift.addInput(planeLeaf.get());
    lift.translation.setComponents({0, 0.5f, 0});
    lift.scale.setComponents({1, 1, 1});
    auto white = FixedTexture::solid(2, 2, {255, 255, 255, 255});
    SetTexture textured;
    textured.addInput(&lift);
    textured.addInput(white.get());
    textured.wrapS.setValue(GL_REPEAT);
    textured.wrapT.setValue(GL_REPEAT);
    SceneWireDeform gpu;
    gpu.addInput(&textured);
    gpu.addInput(&pathGpu);
    gpu.mapAxis.setComponents({0, 1, 0});
    gpu.upAxis.setComponents({0, 0, 1});
    gpu.uStart.setValue(0);
    gpu.uLength.setValue(1);
    gpu.splineValueRange.setComponents({0, 1});
    gpu.directionStep.setValue(0.001f);
    gpu.scale.setValue(1);
    gpu.deltaRotation.setValue(0);

    // CPU: the same plane moved by the same amount, deformed along a path.
    auto cpuFrameAlong = [&](std::function<Vector3(float)> along) {
        FunctionSpline path(std::move(along));
        MeshWireDeform cpu;
        cpu.addInput(&plane);
        cpu.addInput(&path);
        cpu.uStart.setValue(0.5f); // y of the unlifted plane runs -0.5..0.5
        cpu.uLength.setValue(1);
        cpu.directionStep.setValue(0.001f);
        auto cpuLeaf = leafOf(cpu);
        OffscreenFrame frame(256, 256);
        SceneToRender render;
        render.addInput(cpuLeaf.get());
        orthoView(1.5f);
        render.render();
        return frame.pixels();
    };
    auto differing = [](const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        int n = 0;
        for (size_t k = 0; k < a.size(); ++k)
            n += lit(a[k]) != lit(b[k]) ? 1 : 0;
        return n;
    };

    constexpr int kRows = 512;
    gpu.resolution.setValue(kRows);
    std::vector<Rgba> gpuFrame;
    {
        OffscreenFrame frame(256, 256);
        SceneToRender render;
        render.addInput(&gpu);
        orthoView(1.5f);
        render.render();
        gpuFrame = frame.pixels();
        gpu.dependents.removeFirst(&render);
    }
    const std::vector<Rgba> cpuFrame = cpuFrameAlong(lookedUpAt(kRows));
    const int litGpu = litPixels(gpuFrame), litCpu = litPixels(cpuFrame);
    EXPECT_NEAR(litGpu, 3930, 200); // a 0.3 wide strip along a 1.8 long arc at 85 pixels a unit
    EXPECT_LT(differing(gpuFrame, cpuFrame), litCpu / 50) << "gpu " << litGpu << " cpu " << litCpu;
}

// Golden frames of one scene with all three effects at 320 x 180.
// Regenerate with LANTERN_UPDATE_GOLDEN=1.
TEST_F(SceneEffects, GoldenFramesOfAllThreeEffects) {
    // Normal-mapped quads copied in a row, a bent strip, dust in front.
    auto tile = quadMesh(-0.4f, -0.4f, 0.4f, 0.4f);
    auto tileLeaf = leafOf(*tile);
    std::vector<uint8_t> bumps;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float nx = std::sin(x * 0.8f) * 0.6f;
            bumps.insert(bumps.end(), {uint8_t(128 + nx * 127), 128,
                                       uint8_t(128 + std::sqrt(1 - nx * nx) * 127), uint8_t(x * 16)});
        }
    FixedTexture normals(16, 16, bumps);
    std::vector<uint8_t> checker;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = ((x + y) & 1) ? 255 : 120;
            checker.insert(checker.end(), {v, uint8_t(v * 0.8), 90, 255});
        }
    FixedTexture base(8, 8, checker);
    SceneNormalMapper mapper;
    mapper.addInput(tileLeaf.get());
    mapper.addInput(&base);
    mapper.addInput(&normals);
    mapper.parallaxScale.setValue(0.04f);
    SceneMultiply row;
    row.addInput(&mapper);
    row.copies.setValue(5);
    row.translationStep.setComponents({1, 0, 0});
    row.scaleStep.setComponents({1, 1, 1});
    row.rotationJitter.setComponents({0, 0, 0.4f});
    row.seed.setValue(3);
    SceneTransform rowPlace;
    rowPlace.addInput(&row);
    rowPlace.translation.setComponents({-2, 0.6f, 0});
    rowPlace.scale.setComponents({1, 1, 1});

    WireScene strip;
    strip.path.set([](float u) { return Vector3{u * 3 - 1.5f, std::sin(u * 6) * 0.3f - 0.6f, 0}; });
    strip.wire.resolution.setValue(64);
    strip.wire.scale.setValue(0.4f);
    strip.wire.rotation.setValue(20);
    strip.wire.deltaRotation.setValue(200);

    auto dustAtlas = FixedTexture::solid(2, 2, {200, 220, 255, 255});
    SceneDustParticles dust;
    dust.addInput(dustAtlas.get());
    dust.count.setValue(120);
    dust.seed.setValue(99);
    dust.gridSize.setValue(4);
    dust.sizeRange.setComponents({0.02f, 0.08f});
    dust.focusRange.setValue(1);
    dust.textureCells.setComponents({1, 1});
    dust.waveCenter.setComponents({0.5f, 0.5f, 0});
    dust.waveCenterDist.setValue(1.0f);
    dust.waveThickness.setValue(0.5f);
    dust.waveIntensity.setValue(0.3f);

    SceneAdd scene;
    scene.addInput(&rowPlace);
    scene.addInput(&strip.wire);
    scene.addInput(&dust);
    OffscreenFrame frame(320, 180);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-16.0 / 6, 16.0 / 6, -1.5, 1.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.05f, 0.05f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    redLightAndDiffuseMaterial();
    const GLfloat warm[4] = {1, 0.9f, 0.7f, 1}, dim[4] = {0.25f, 0.25f, 0.3f, 1};
    const GLfloat upperLeft[4] = {-2, 2, 2, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, warm);
    glLightfv(GL_LIGHT0, GL_POSITION, upperLeft);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
    glMaterialfv(GL_FRONT, GL_AMBIENT, warm);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    // The image pass alone, lit by light 0 without the unlit defaults.
    SceneDrawContext context;
    context.lightCount = 1;
    scene.update();
    scene.draw(context);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    const std::vector<Rgba> px = frame.pixels();

    Bitmap image(320, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            for (int k = 0; k < 4; ++k)
                image.bytes()[((179 - y) * 320 + x) * 4 + k] = uint8_t(px[size_t(y) * 320 + x][k]);
    // ctest runs the scene tests in their own folder, beside golden/.
    const fs::path golden = fs::path("golden") / "effects-320x180.png";
    // Fewer than 100 bytes off by more than 8.
    EXPECT_TRUE(test::matchesGolden(image, golden, {.far = 8, .farBytes = 99}));
}

} // namespace
} // namespace lantern::testing
