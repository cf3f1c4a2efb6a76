// Render targets on a real context: the pooled off-screen targets with
// their multisampled and supersampled stages, the active destination, the
// RenderTarget operator and the shared effect pass.

#include "RenderGl.h"

#include "Operators/Render/EffectOperator.h"
#include "Operators/Render/RenderMerge.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Render/RenderTrace.h"
#include "core/MemoryBudget.h"
#include "glsl/Program.h"

namespace lantern {
namespace {

using testing::FixedTexture;
using testing::Rgba;

class Targets : public testing::RenderGl {};

// A RenderTarget drawing into its own w x h target.
void makeOffscreen(RenderTarget& t, int w, int h, int samples = 0) {
    t.destination.setValue(RenderTarget::kOffscreen);
    t.widthParam.setValue(w);
    t.heightParam.setValue(h);
    t.samples.setValue(samples);
    t.clearFlags.setValue(3);
}

// Fills the bound destination with one colour.
void fill(float r, float g, float b) {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

GLint renderbufferSize(GLuint renderbuffer, GLenum what) {
    GLint v = -1;
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
    gl::glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, what, &v);
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return v;
}

GLint textureFilter(GLuint texture) {
    GLint f = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &f);
    glBindTexture(GL_TEXTURE_2D, 0);
    return f;
}

TEST_F(Targets, SamplingChoosesTheStagesAndTheResolveFillsTheTexture) {
    struct Case {
        int32_t supported;
        bool ati;
        int32_t samples, linear;
        bool multisampled;
        GLint bufferWidth, bufferSamples, filter;
    } cases[] = {
        // Without multisample support four samples render single-sampled,
        // straight into the texture, with linear filtering.
        {0, false, 4, 0, false, 0, 0, GL_LINEAR},
        {1, false, 0, 0, false, 0, 0, GL_LINEAR},
        {1, false, 4, 0, true, 40, 4, GL_NEAREST},
        {1, false, 4, 1, true, 40, 4, GL_LINEAR},
        // Supersampling: one sample per pixel of a buffer four times wider
        // and higher, reduced by the resolve blit.
        {1, true, 4, 1, true, 160, 0, GL_LINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "samples " << c.samples << " supported " << c.supported << " ati " << c.ati);
        releaseRenderResources();
        multisampleSupported = c.supported;
        gl::vendorIsAti = c.ati;
        {
            RenderTarget t;
            makeOffscreen(t, 40, 20, c.samples);
            t.linearFilter.setValue(c.linear);
            t.clearColor.setComponents(0xFF0000FFu); // opaque red
            t.render();
            FboTarget* fbo = t.getRenderTarget();
            ASSERT_NE(fbo, nullptr);
            EXPECT_EQ(fbo->samples, c.samples);
            EXPECT_EQ(fbo->msFramebuffer != 0, c.multisampled);
            EXPECT_EQ(boundFramebuffer(), GLint(c.multisampled ? fbo->msFramebuffer : fbo->framebuffer));
            const int scale = c.ati ? c.samples : 1;
            EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 40 * scale, 20 * scale}));
            if (c.multisampled) {
                EXPECT_EQ(renderbufferSize(fbo->msColorBuffer, GL_RENDERBUFFER_WIDTH_EXT), c.bufferWidth);
                EXPECT_EQ(renderbufferSize(fbo->msColorBuffer, GL_RENDERBUFFER_SAMPLES_EXT), c.bufferSamples);
                EXPECT_NE(fbo->msDepthBuffer, 0u);
            }
            EXPECT_EQ(textureFilter(fbo->colorTexture), c.filter);
            EXPECT_NE(t.getDepthTexture(), 0u);

            fill(0, 1, 0);                      // green over the red clear
            activeTarget().setCurrent(nullptr); // finishes t: resolve
            activeTarget().rebind();
            EXPECT_EQ(boundFramebuffer(), 0);
            EXPECT_EQ(texel(t.getTexture(), 40, 3, 7), (Rgba{0, 255, 0, 255}));
            EXPECT_EQ(texel(t.getTexture(), 40, 39, 19), (Rgba{0, 255, 0, 255}));
        }
        gl::vendorIsAti = false;
    }
}

TEST_F(Targets, PoolLendsFreeTargetsOfTheSameShape) {
    FboTargetPool& pool = fboTargetPool();
    FixedTexture a(1, 1, Rgba{}), b(1, 1, Rgba{});
    FboTarget* first = pool.acquire(&a, 32, 16, true, false);
    EXPECT_EQ(first->owner, &a);
    EXPECT_EQ(first->inUse, 1);
    // In use, or of another shape: a new target each time.
    EXPECT_NE(pool.acquire(&b, 32, 16, true, false), first);
    EXPECT_NE(pool.acquire(&b, 32, 16, false, false), first);
    FboTarget* second = pool.acquire(&b, 32, 16, true, true);
    EXPECT_NE(second->colorTexture2, 0u);
    EXPECT_EQ(pool.size(), 4u);
    pool.release(first);
    EXPECT_EQ(pool.acquire(&b, 32, 16, true, false), first);
    EXPECT_EQ(first->owner, &b);
    EXPECT_EQ(pool.size(), 4u);
}

TEST_F(Targets, DestroyedOwnersGiveTheirTargetsBack) {
    // Even a target its owner never stored goes back to the pool, so the
    // pool never holds a dangling owner.
    FboTarget* t = nullptr;
    {
        FixedTexture owner(1, 1, Rgba{});
        t = fboTargetPool().acquire(&owner, 8, 8, false, false);
        EXPECT_EQ(t->owner, &owner);
    }
    EXPECT_EQ(t->inUse, 0);
    EXPECT_EQ(t->owner, nullptr);
}

TEST_F(Targets, ReconfigureRebuildsOnlyOnChangeAndBindRebuildsLostFramebuffers) {
    FixedTexture owner(1, 1, Rgba{});
    multisampleSupported = -1;
    FboTarget* t = fboTargetPool().acquire(&owner, 16, 16, false, false);
    EXPECT_EQ(multisampleSupported, 1) << "llvmpipe offers multisampled framebuffers";
    const GLuint framebuffer = t->framebuffer;
    t->reconfigure(0, true, true); // the values it was made with
    EXPECT_EQ(t->framebuffer, framebuffer);
    t->reconfigure(4, true, true);
    EXPECT_NE(t->msFramebuffer, 0u);
    EXPECT_TRUE(gl::glIsFramebufferEXT(t->msFramebuffer));
    t->reconfigure(0, true, true);
    EXPECT_EQ(t->msFramebuffer, 0u);

    // Objects deleted behind the target's back are made again on bind.
    const GLuint lost = t->framebuffer;
    gl::glDeleteFramebuffersEXT(1, &lost);
    t->bind();
    EXPECT_TRUE(gl::glIsFramebufferEXT(t->framebuffer));
    EXPECT_EQ(boundFramebuffer(), GLint(t->framebuffer));
    fill(0, 0, 1);
    EXPECT_EQ(pixel(5, 5), (Rgba{0, 0, 255, 255}));
    activeTarget().rebind();
}

// Counts invalidations reaching it.
class Probe : public Operator {
  public:
    void invalidate() override {
        ++invalidations;
        Operator::invalidate();
    }
    int invalidations = 0;
};

TEST_F(Targets, MakingATargetCurrentFinishesThePreviousOneEvenWhenItIsTheSame) {
    RenderTarget a, b;
    makeOffscreen(a, 8, 8);
    makeOffscreen(b, 8, 8);
    Probe readerOfA;
    readerOfA.addInput(&a);
    a.render();
    EXPECT_EQ(activeTarget().current(), &a);
    EXPECT_EQ(readerOfA.invalidations, 0);
    a.render(); // a again: finished in between
    EXPECT_EQ(readerOfA.invalidations, 1);
    b.render();
    EXPECT_EQ(readerOfA.invalidations, 2);
    EXPECT_EQ(activeTarget().current(), &b);
    EXPECT_EQ(activeTarget().currentSize(), (Vector2Int{8, 8}));
    activeTarget().setCurrent(nullptr);
    EXPECT_EQ(activeTarget().currentSize(), (Vector2Int{}));
}

TEST_F(Targets, ClearFlagsChooseWhatIsCleared) {
    struct Case {
        int32_t flags;
        Rgba color;
        float depth;
    } cases[] = {{0, {0, 0, 255, 255}, 0.25f},
                 {1, {255, 0, 0, 255}, 0.25f},
                 {2, {0, 0, 255, 255}, 1.0f},
                 {3, {255, 0, 0, 255}, 1.0f}};
    RenderTarget t;
    makeOffscreen(t, 8, 8);
    t.clearColor.setComponents(0xFF0000FFu);
    for (const Case& c : cases) {
        t.clearFlags.setValue(0);
        t.render();
        // Blue and depth 0.25 before the clear under test.
        fill(0, 0, 1);
        glClearDepth(0.25);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        t.clearFlags.setValue(c.flags);
        t.render();
        EXPECT_EQ(pixel(4, 4), c.color) << "flags " << c.flags;
        float depth = -1;
        glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, c.depth, 1e-6) << "flags " << c.flags;
    }
    activeTarget().setCurrent(nullptr);
}

TEST_F(Targets, WindowDestinationUsesTheChosenScreenSize) {
    // The chosen 48 x 40 counts, not the 64 x 64 the window really has.
    demoContext().setResolution(48, 40);
    RenderTarget w;
    w.clearFlags.setValue(1);
    w.clearColor.setComponents(0xFF00FF00u); // opaque green
    w.render();
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 48, 40}));
    EXPECT_EQ(activeTarget().currentSize(), (Vector2Int{48, 40}));
    EXPECT_EQ(w.getRenderTarget(), nullptr);
    EXPECT_EQ(pixel(10, 10), (Rgba{0, 255, 0, 255}));
    // With no current target, rebind is the window with the same viewport.
    activeTarget().setCurrent(nullptr);
    glViewport(0, 0, 1, 1);
    activeTarget().rebind();
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 48, 40}));
}

TEST_F(Targets, AnAnimatedSizeReusesTargetsInsteadOfGrowingThePool) {
    RenderTarget t;
    makeOffscreen(t, 16, 16);
    for (int frame = 0; frame < 6; ++frame) {
        t.widthParam.setValue(frame % 2 ? 32 : 16);
        t.render();
        EXPECT_EQ(t.getRenderTarget()->width, frame % 2 ? 32 : 16);
        EXPECT_EQ(viewport()[2], frame % 2 ? 32 : 16);
    }
    activeTarget().setCurrent(nullptr);
    EXPECT_EQ(fboTargetPool().size(), 2u);
}

// A size animated through new values every frame: the pool keeps a few
// free targets, deletes the older ones, and the GL memory charged to the
// budget stays that of the targets alive.
TEST_F(Targets, ASizeNewEveryFrameKeepsThePoolAndTheChargeFlat) {
    const size_t before = memoryBudgetInUse();
    {
        RenderTarget t;
        makeOffscreen(t, 16, 16);
        for (int frame = 0; frame < 40; ++frame) {
            t.widthParam.setValue(16 + frame);
            t.render();
            ASSERT_EQ(t.getRenderTarget()->width, 16 + frame);
            EXPECT_LE(fboTargetPool().size(), FboTargetPool::kMaxFreeTargets + 1);
            size_t charged = 0;
            for (size_t i = 0; i < fboTargetPool().size(); ++i)
                charged += fboTargetPool().at(i)->gpuMemory.bytes();
            EXPECT_EQ(memoryBudgetInUse(), before + charged);
        }
        EXPECT_EQ(t.getRenderTarget()->gpuMemory.bytes(), fboTargetBytes(55, 16, true, false));
        activeTarget().setCurrent(nullptr);
    }
    fboTargetPool().releaseAll();
    EXPECT_EQ(memoryBudgetInUse(), before);
}

// Sizes GL cannot make are clamped into its range, and a target past the
// memory budget is made 1 x 1, each with a warning, before anything
// reaches the driver.
TEST_F(Targets, SizesPastTheDriverOrTheBudgetAreBoundedBeforeGlSeesThem) {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const size_t previousLimit = memoryBudgetLimit();
    setMemoryBudgetLimit(memoryBudgetInUse() + (size_t(64) << 20));
    struct Case {
        int32_t w, h, wantW, wantH;
    } cases[] = {
        {1 << 28, 16, maxSide, 16}, {16, 1 << 30, 16, maxSide}, {0, -5, 1, 1},
        {4096, 4096, 1, 1},       // 128 MiB of colour and depth: past what is left
        {2048, 2048, 2048, 2048}, // 32 MiB fits
        {maxSide, maxSide, 1, 1}, // fits the driver, not the budget
    };
    for (const Case& c : cases) {
        RenderTarget t;
        makeOffscreen(t, c.w, c.h);
        ::testing::internal::CaptureStderr();
        t.render();
        const std::string warning = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(t.getRenderTarget(), nullptr);
        EXPECT_EQ(t.getRenderTarget()->width, c.wantW) << c.w << " x " << c.h;
        EXPECT_EQ(t.getRenderTarget()->height, c.wantH) << c.w << " x " << c.h;
        EXPECT_EQ(warning.empty(), c.w == c.wantW && c.h == c.wantH) << warning;
        EXPECT_EQ(viewport()[2], c.wantW);
        activeTarget().setCurrent(nullptr);
    }
    setMemoryBudgetLimit(previousLimit);
    expectNoGlError("by the bounded targets");
}

// releaseAll, as the end of an eval does, while an operator still holds a
// target under a name of its own (an effect's intermediate target): the
// object stays until the owner gives it back, so the hand-back touches no
// freed memory; the next releaseAll deletes it.
TEST_F(Targets, ATargetStillLentOutlivesReleaseAllUntilItsOwnerGivesItBack) {
    FboTarget* kept = nullptr;
    {
        FixedTexture owner(1, 1, Rgba{});
        kept = fboTargetPool().acquire(&owner, 8, 8, false, false);
        fboTargetPool().releaseAll();
        ASSERT_EQ(fboTargetPool().size(), 1u);
        EXPECT_EQ(fboTargetPool().at(0), kept);
        EXPECT_EQ(kept->framebuffer, 0u);
        EXPECT_EQ(kept->gpuMemory.bytes(), 0u);
        EXPECT_EQ(kept->owner, &owner);
    }
    EXPECT_EQ(kept->inUse, 0);
    fboTargetPool().releaseAll();
    EXPECT_EQ(fboTargetPool().size(), 0u);
}

TEST_F(Targets, SizesComeFromTheFirstInputOrTheOperatorItself) {
    RenderTarget own;
    EXPECT_EQ(own.getSize(), (Vector2Int{512, 512})); // before the first update
    own.widthParam.setValue(256);
    own.heightParam.setValue(128);
    own.update();
    EXPECT_EQ(own.getSize(), (Vector2Int{256, 128}));

    FixedTexture image(256, 128, Rgba{});
    RenderOperator passThrough;
    passThrough.addInput(&image);
    EXPECT_EQ(passThrough.getSize(), (Vector2Int{256, 128}));
}

// An effect that inverts the colour of its input, through the shared pass.
class Invert : public EffectOperator {
  public:
    void renderEffect() override {
        ++passes;
        runEffectPass("uniform sampler2D image; uniform float amount;\n"
                      "void main() { vec4 c = texture2D(image, gl_TexCoord[0].st);\n"
                      "  gl_FragColor = vec4(mix(c.rgb, 1.0 - c.rgb, amount), 1.0); }\n",
                      [](GLuint program) {
                          setUniformInt(program, "image", 0);
                          FloatOperator one(1.0f);
                          setUniformFloatFrom(program, "amount", one);
                      });
    }
    GLuint programName() const { return program; }
    int passes = 0;
};

TEST_F(Targets, TheEffectPassDrawsIntoATargetOfTheInputSizeAndRebindsTheDestination) {
    FixedTexture image(24, 12, [](int x, int) {
        return x < 12 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    image.knowsItsPicture = true;
    Invert effect;
    EXPECT_EQ(effect.getTexture(), 0u);
    effect.update(); // no input: nothing happens
    EXPECT_EQ(effect.passes, 0);
    effect.addInput(&image);
    effect.invalidate();

    RenderTarget screen;
    makeOffscreen(screen, 40, 30);
    screen.render();
    effect.update();
    EXPECT_EQ(effect.passes, 1);
    GLint linked = 0;
    gl::glGetProgramiv(effect.programName(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(effect.getSize(), (Vector2Int{24, 12}));
    EXPECT_EQ(effect.getRenderTarget()->width, 24);
    EXPECT_EQ(texel(effect.getTexture(), 24, 2, 2), (Rgba{0, 255, 255, 255}));
    EXPECT_EQ(texel(effect.getTexture(), 24, 20, 2), (Rgba{255, 255, 0, 255}));
    // The destination in use before the pass is bound again.
    EXPECT_EQ(boundFramebuffer(), GLint(screen.getRenderTarget()->framebuffer));
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 40, 30}));

    effect.update(); // nothing it reads changed: no second pass
    EXPECT_EQ(effect.passes, 1);

    // The base render draws the result over the destination.
    effect.render();
    EXPECT_EQ(pixel(5, 5), (Rgba{0, 255, 255, 255}));
    EXPECT_EQ(pixel(35, 25), (Rgba{255, 255, 0, 255}));
    activeTarget().setCurrent(nullptr);
}

// A scene drawn on demand into its target (a RenderMerge) under a chain of
// two effects that two readers pull in one frame. Finishing the scene's
// target invalidates everything downstream while the chain is being pulled;
// that must not make the second reader's pull draw the chain again. A change
// between the two pulls must.
TEST_F(Targets, AChainReadTwiceInAFrameDrawsOnceUnlessItsInputChangesBetween) {
    FixedTexture image(8, 8, Rgba{200, 40, 10, 255});
    image.knowsItsPicture = true;
    RenderTarget sceneTarget;
    makeOffscreen(sceneTarget, 8, 8);
    RenderMerge scene;
    scene.addInput(&sceneTarget);
    scene.addInput(&image);
    Invert first, second, readerA, readerB;
    first.addInput(&scene);
    second.addInput(&first);
    readerA.addInput(&second);
    readerB.addInput(&second);
    RenderTarget screen;
    makeOffscreen(screen, 40, 30);

    for (int frame = 1; frame <= 3; ++frame) {
        screen.render();    // the frame's destination
        scene.invalidate(); // what changes from frame to frame (time)
        readerA.update();
        readerB.update();
        EXPECT_EQ(first.passes, frame) << "frame " << frame;
        EXPECT_EQ(second.passes, frame);
        EXPECT_EQ(readerA.passes, frame);
        EXPECT_EQ(readerB.passes, frame);
    }
    EXPECT_EQ(texel(readerB.getTexture(), 8, 3, 3), (Rgba{55, 215, 245, 255})); // inverted twice, once more

    // The scene changes between the two pulls: both chains draw again.
    screen.render();
    scene.invalidate();
    readerA.update();
    scene.invalidate();
    readerB.update();
    EXPECT_EQ(first.passes, 5);
    EXPECT_EQ(second.passes, 5);
    EXPECT_EQ(readerA.passes, 4);
    EXPECT_EQ(readerB.passes, 4);

    // Only the picture of an input changes, with no invalidation (a target
    // that clips drew into): the readers draw again too.
    image.pictureDrawn();
    screen.render();
    scene.render(); // the merge draws the image again on its own
    readerA.update();
    readerB.update();
    EXPECT_EQ(first.passes, 6);
    EXPECT_EQ(readerB.passes, 5);
    activeTarget().setCurrent(nullptr);
}

// An effect pass covers its target with an opaque quad: the clear before it
// is left out, unless the state could drop fragments of the quad.
TEST_F(Targets, EffectPassesClearOnlyWhatTheirQuadMightNotCover) {
    FixedTexture image(8, 8, Rgba{200, 40, 10, 255});
    Invert effect;
    effect.addInput(&image);
    renderTrace().enable(true);
    for (bool alphaTest : {false, true, false}) {
        if (alphaTest) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_ALWAYS, 0);
        }
        effect.invalidate();
        renderTrace().beginFrame();
        effect.update();
        glDisable(GL_ALPHA_TEST);
        EXPECT_EQ(renderTrace().frame().passes, 1);
        EXPECT_EQ(renderTrace().frame().clears, alphaTest ? 1 : 0) << "alpha test " << alphaTest;
        EXPECT_EQ(texel(effect.getTexture(), 8, 3, 3), (Rgba{55, 215, 245, 255}));
    }
    renderTrace().enable(false);
}

TEST_F(Targets, BaseRenderBlendsByTheTextureAlpha) {
    FixedTexture halfRed(4, 4, Rgba{255, 0, 0, 128});
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    fill(0, 0, 1);
    halfRed.render();
    Rgba p = pixel(30, 30);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], 127, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)); // state restored
}

} // namespace
} // namespace lantern
