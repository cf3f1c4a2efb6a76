// The effect pass on a real context: any number of inputs on units
// 0..n-1 (depth textures too), passes into a given target with or without
// clearing, the intermediate target of a two-pass effect, and the GL state
// it leaves behind.

#include "RenderGl.h"

#include <string>

#include "Operators/Render/EffectOperator.h"
#include "Operators/Render/RenderTarget.h"
#include "glsl/Program.h"

namespace lantern {
namespace {

using testing::FixedTexture;
using testing::Rgba;

class EffectPasses : public testing::RenderGl {};

// Red from unit 0, green from unit 1, blue from unit 2.
class ThreeWay : public EffectOperator {
  public:
    static constexpr const char* kFragmentShader = R"glsl(
uniform sampler2D first;
uniform sampler2D second;
uniform sampler2D third;
void main()
{
  vec2 st = gl_TexCoord[0].st;
  gl_FragColor = vec4(texture2D(first, st).r, texture2D(second, st).g, texture2D(third, st).b, 1.0);
}
)glsl";

    void renderEffect() override {
        EffectPass pass;
        pass.program = programFor(kFragmentShader);
        for (int32_t i = 0; i < inputs.size(); ++i)
            pass.textures.push_back(renderInput(*this, i)->getTexture());
        pass.target = targetOfSize(renderInput(*this, 0)->getSize());
        pass.uniforms = [](GLuint p) {
            setUniformInt(p, "first", 0);
            setUniformInt(p, "second", 1);
            setUniformInt(p, "third", 2);
        };
        runEffectPass(pass);
    }

  protected:
    int32_t inputsNeeded() const override { return 3; }
};

TEST_F(EffectPasses, ThreeInputsReachTheShaderOnUnitsZeroToTwo) {
    // Every input has all three channels, so a mixed-up unit would show.
    FixedTexture a(8, 4, Rgba{10, 20, 30, 255}), b(8, 4, Rgba{40, 50, 60, 255}),
        c(8, 4, Rgba{70, 80, 90, 255});
    ThreeWay effect;
    effect.addInput(&a);
    effect.addInput(&b);
    effect.update();
    EXPECT_EQ(effect.getTexture(), 0u) << "two of three inputs: nothing drawn";
    effect.addInput(&c);
    effect.invalidate();
    effect.update();
    EXPECT_EQ(texel(effect.getTexture(), 8, 3, 2), (Rgba{10, 50, 90, 255}));
}

// Shows the depth of its input's depth texture in red and the input's
// green, on the units the depth effects use: colour on 0, depth on 1.
class DepthToRed : public EffectOperator {
  public:
    static constexpr const char* kFragmentShader = R"glsl(
uniform sampler2D colorTexture;
uniform sampler2D depthTexture;
void main()
{
  vec2 st = gl_TexCoord[0].st;
  gl_FragColor = vec4(texture2D(depthTexture, st).r, texture2D(colorTexture, st).g, 0.0, 1.0);
}
)glsl";

    void renderEffect() override {
        RenderOperator* scene = renderInput(*this, 0);
        EffectPass pass;
        pass.program = programFor(kFragmentShader);
        pass.textures = {{scene->getTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR},
                         {scene->getDepthTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR}};
        pass.target = targetOfSize(scene->getSize());
        pass.uniforms = [](GLuint p) {
            setUniformInt(p, "colorTexture", 0);
            setUniformInt(p, "depthTexture", 1);
        };
        runEffectPass(pass);
    }
};

TEST_F(EffectPasses, DepthTexturesAreInputsLikeAnyOtherAndKeepTheModesThePassSet) {
    RenderTarget scene;
    scene.destination.setValue(RenderTarget::kOffscreen);
    scene.widthParam.setValue(8);
    scene.heightParam.setValue(8);
    scene.clearFlags.setValue(1);
    scene.clearColor.setComponents(0xFF00FF00u); // opaque green
    scene.render();
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    activeTarget().setCurrent(nullptr); // finishes the scene
    activeTarget().rebind();

    DepthToRed effect;
    effect.addInput(&scene);
    effect.update();
    EXPECT_EQ(texel(effect.getTexture(), 8, 4, 4), (Rgba{64, 255, 0, 255}));
    // The modes stay on the input textures after the pass.
    glBindTexture(GL_TEXTURE_2D, scene.getDepthTexture());
    GLint wrap = 0, filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(filter, GL_LINEAR);
}

// Two passes like a separable blur: input -> intermediate target ->
// own target. The first swaps red and blue, the second keeps only the
// left half of what it draws, over a target it does not clear.
class TwoPass : public EffectOperator {
  public:
    static constexpr const char* kSwapShader = R"glsl(
uniform sampler2D inputTexture;
void main()
{
  gl_FragColor = texture2D(inputTexture, gl_TexCoord[0].st).bgra;
}
)glsl";
    static constexpr const char* kLeftHalfShader = R"glsl(
uniform sampler2D inputTexture;
void main()
{
  if (gl_TexCoord[0].s > 0.5)
    discard;
  gl_FragColor = texture2D(inputTexture, gl_TexCoord[0].st);
}
)glsl";

    ~TwoPass() override {
        forgetTarget(intermediate);
        deleteProgram(leftHalf_);
    }

    void renderEffect() override {
        RenderOperator* input = renderInput(*this, 0);
        const Vector2Int size = input->getSize();
        if (!leftHalf_.program) leftHalf_ = buildFragmentProgram(kLeftHalfShader);
        const auto inputOnUnitZero = [](GLuint p) { setUniformInt(p, "inputTexture", 0); };

        EffectPass swap;
        swap.program = programFor(kSwapShader);
        swap.textures = {input->getTexture()};
        swap.target = targetOfSize(intermediate, size);
        swap.uniforms = inputOnUnitZero;
        runEffectPass(swap);

        EffectPass half;
        half.program = leftHalf_.program;
        half.textures = {intermediate->colorTexture};
        half.target = targetOfSize(size);
        half.uniforms = inputOnUnitZero;
        half.clearMask = clearOwnTarget ? GLbitfield(GL_COLOR_BUFFER_BIT) : 0;
        half.clearColor = ownClearColor;
        runEffectPass(half);
    }

    FboTarget* intermediate = nullptr;
    bool clearOwnTarget = true;
    std::array<float, 4> ownClearColor = {0, 0, 1, 1};

  private:
    BuiltProgram leftHalf_;
};

TEST_F(EffectPasses, TwoPassesRunThroughAnIntermediateTargetIntoTheOwnOne) {
    FixedTexture orange(8, 8, Rgba{255, 128, 0, 255});
    FboTarget* intermediate = nullptr;
    {
        TwoPass effect;
        effect.addInput(&orange);
        effect.update();
        intermediate = effect.intermediate;
        ASSERT_NE(intermediate, nullptr);
        EXPECT_NE(intermediate, effect.getRenderTarget());
        EXPECT_EQ(texel(intermediate->colorTexture, 8, 6, 3), (Rgba{0, 128, 255, 255}));
        EXPECT_EQ(texel(effect.getTexture(), 8, 1, 3), (Rgba{0, 128, 255, 255}));
        EXPECT_EQ(texel(effect.getTexture(), 8, 6, 3), (Rgba{0, 0, 255, 255}))
            << "cleared to the pass's colour";

        // Not cleared: the right half keeps what the first update drew.
        effect.clearOwnTarget = false;
        effect.ownClearColor = {1, 0, 0, 1};
        effect.invalidate();
        effect.update();
        EXPECT_EQ(texel(effect.getTexture(), 8, 6, 3), (Rgba{0, 0, 255, 255}));
        EXPECT_EQ(boundFramebuffer(), 0) << "no current target: the window again";
    }
    EXPECT_EQ(intermediate->inUse, 0) << "handed back when the effect went";
}

TEST_F(EffectPasses, APassLeavesTheGlStateAsItFoundIt) {
    FixedTexture a(4, 4, Rgba{}), b(4, 4, Rgba{}), c(4, 4, Rgba{});
    ThreeWay effect;
    effect.addInput(&a);
    effect.addInput(&b);
    effect.addInput(&c);
    RenderTarget destination;
    destination.destination.setValue(RenderTarget::kOffscreen);
    destination.widthParam.setValue(16);
    destination.heightParam.setValue(8);
    destination.render();
    // Made before the state below is set: making a target binds textures
    // on the active unit, outside any pass.
    effect.update();

    // A state unlike the pass's own: another unit, program and matrix mode.
    BuiltProgram other = buildFragmentProgram("void main() { gl_FragColor = vec4(1.0); }\n");
    gl::glUseProgram(other.program);
    gl::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, a.getTexture());
    glMatrixMode(GL_PROJECTION);
    glEnable(GL_BLEND);
    const GLint attribDepth = integer(GL_ATTRIB_STACK_DEPTH),
                modelviewDepth = integer(GL_MODELVIEW_STACK_DEPTH);

    effect.invalidate();
    effect.update();
    EXPECT_EQ(integer(GL_ATTRIB_STACK_DEPTH), attribDepth);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GLint(GL_PROJECTION));
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GLint(GL_TEXTURE1));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(a.getTexture()));
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(other.program));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(boundFramebuffer(), GLint(destination.getRenderTarget()->framebuffer));
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 16, 8}));

    gl::glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl::glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    deleteProgram(other);
    activeTarget().setCurrent(nullptr);
}

// Wraps its input with a mode GL does not know.
class BadWrap : public EffectOperator {
  public:
    void renderEffect() override {
        EffectPass pass;
        pass.program = programFor(
            "uniform sampler2D t; void main() { gl_FragColor = texture2D(t, gl_TexCoord[0].st); }\n");
        pass.textures = {{renderInput(*this, 0)->getTexture(), 0x7FFF}};
        pass.target = targetOfSize({4, 4});
        runEffectPass(pass);
    }
};

TEST_F(EffectPasses, AGlErrorInAPassIsBlamedOnThePass) {
    FixedTexture image(4, 4, Rgba{});
    BadWrap effect;
    effect.addInput(&image);
    ::testing::internal::CaptureStderr();
    effect.update();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const GlErrorSite first = firstGlError();
    ASSERT_NE(first.file, nullptr);
    EXPECT_NE(std::string(first.file).find("EffectOperator.cpp"), std::string::npos) << first.file;
    EXPECT_EQ(first.error, GLenum(GL_INVALID_ENUM));
    EXPECT_NE(printed.find("EffectOperator.cpp"), std::string::npos) << printed;
    resetGlErrors(); // seen: the fixture must not fail on it
}

} // namespace
} // namespace lantern
