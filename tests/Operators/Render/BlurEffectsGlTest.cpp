// The blur, depth and motion effects on a real context: the separable glow
// blur, the radial blur, camera motion blur, depth of field and ambient
// occlusion; both texts of the vendor switch; divisions and pass counts of
// 0; the wrap and filter modes left on the inputs.

#include "RenderGl.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Operators/Bitmap/Canvas.h"
#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/BitmapToRender.h"
#include "Operators/Render/DepthOfField.h"
#include "Operators/Render/EffectShaderText.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderMotionBlur.h"
#include "Operators/Render/RenderRadialBlur.h"
#include "Operators/Render/RenderSSAO.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Render/fxPS2Blur.h"
#include "core/DemoContext.h"
#include "core/MemoryBudget.h"
#include "glsl/Program.h"
#include "math/Matrix4.h"

namespace lantern {
namespace {

using testing::FixedTexture;
using testing::pack;
using testing::Rgba;

// The blur weights, nearest tap first, and what makes the 19 sum to one.
constexpr double kWeights[9] = {0.93, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};
const double kNormalize = 1.0 / (1.0 + 2.0 * (0.93 + 0.8 + 0.7 + 0.6 + 0.5 + 0.4 + 0.3 + 0.2 + 0.1));

double clamp01(double v) {
    return std::fmin(std::fmax(v, 0.0), 1.0);
}
int channelOf(double v) {
    return int(std::lround(clamp01(v) * 255.0));
}

struct CanvasImage {
    CanvasImage(int w, int h, Rgba c) : canvas(w, h) {
        canvas.fill.setComponents(pack(c));
        upload.magFilter.setValue(GL_NEAREST);
        upload.twoDimensional.setValue(1);
        upload.addInput(&canvas);
        upload.update();
    }
    Canvas canvas;
    BitmapToRender upload;
};

// Makes the driver look like one that needs the other text of the vendor
// switch, for the programs built while it lives.
class VendorScope {
  public:
    explicit VendorScope(bool ati) { gl::vendorIsAti = ati; }
    ~VendorScope() { gl::vendorIsAti = false; }
};

// The clip distances of the depth scenes: eye distance E is stored as
// F (1 - near / E) with F = far / (far - near).
constexpr float kNear = 1, kFar = 100;
double storedDepth(double eyeDistance) {
    const double F = double(kFar) / (double(kFar) - double(kNear));
    return F * (1.0 - kNear / eyeDistance);
}

class BlurEffects : public testing::RenderGl {
  protected:
    // Draws `colour` into an off-screen w x h target with depth, sets the
    // depth of its left and right halves, and finishes it, as a scene
    // clip followed by the next target would.
    static void drawScene(RenderTarget& scene, int w, int h, RenderOperator& colour, double leftDepth,
                          double rightDepth) {
        scene.destination.setValue(RenderTarget::kOffscreen);
        scene.widthParam.setValue(w);
        scene.heightParam.setValue(h);
        scene.clearFlags.setValue(3);
        scene.clearColor.setComponents(0xFF000000u);
        scene.render();
        colour.render();
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, w / 2, h);
        glClearDepth(leftDepth);
        glClear(GL_DEPTH_BUFFER_BIT);
        glScissor(w / 2, 0, w - w / 2, h);
        glClearDepth(rightDepth);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1.0);
        activeTarget().setCurrent(nullptr);
        activeTarget().rebind();
    }

    static GLint textureParameter(GLuint texture, GLenum name) {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }

    static int maxDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        EXPECT_EQ(a.size(), b.size());
        int most = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int c = 0; c < 4; ++c)
                most = std::max(most, std::abs(a[i][c] - b[i][c]));
        return most;
    }
};

// An uploaded bitmap's texture is charged to the memory budget beside its
// pixels, and both go back with the operators; past the budget the upload
// throws the budget's error instead of reaching GL.
TEST_F(BlurEffects, UploadedTexturesAreChargedToTheMemoryBudget) {
    const size_t before = memoryBudgetInUse();
    {
        CanvasImage image(64, 32, {1, 2, 3, 255});
        EXPECT_EQ(memoryBudgetInUse() - before, 2u * 64 * 32 * 4); // the canvas and its texture
    }
    EXPECT_EQ(memoryBudgetInUse(), before);
    const size_t limit = memoryBudgetLimit();
    setMemoryBudgetLimit(before + 64 * 32 * 4 + 100); // the canvas fits, its texture not
    EXPECT_THROW(CanvasImage(64, 32, {1, 2, 3, 255}), MemoryBudgetExceeded);
    setMemoryBudgetLimit(limit);
    EXPECT_EQ(memoryBudgetInUse(), before);
}

TEST_F(BlurEffects, GlowOneAndOffsetZeroKeepAConstantImage) {
    CanvasImage flat(32, 16, {120, 60, 200, 255});
    fxPS2Blur blur;
    blur.addInput(&flat.upload);
    blur.glowFactor.setValue(1);
    blur.divisions.setValue(16);
    blur.update();
    for (const Rgba& t : texels(GL_TEXTURE_2D, blur.getTexture())) {
        ASSERT_LE(std::abs(t[0] - 120), 1);
        ASSERT_LE(std::abs(t[1] - 60), 1);
        ASSERT_LE(std::abs(t[2] - 200), 1);
        ASSERT_EQ(t[3], 255);
    }
}

// One white column on black, taps one texel apart: each pass adds the
// offset and scales by the glow, so the result is offset + glow x (offset
// + glow x the table's weight), with the intermediate image stored in
// eight bits. Both texts of the vendor switch draw the same picture.
TEST_F(BlurEffects, ABrightColumnSpreadsWithTheWeightsInBothVendorVariants) {
    constexpr int W = 64, H = 8, kColumn = 32;
    const double glow = 2.0, offset = 0.02;
    FixedTexture column(W, H, [](int x, int) {
        return x == kColumn ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    });
    const auto expected = [&](int x) {
        const int d = std::abs(x - kColumn);
        const double blurred = d == 0 ? kNormalize : d <= 9 ? kWeights[d - 1] * kNormalize : 0.0;
        const double intermediate = channelOf(offset + glow * blurred) / 255.0;
        return channelOf(offset + glow * intermediate);
    };
    std::vector<Rgba> pictures[2];
    for (bool ati : {false, true}) {
        SCOPED_TRACE(ati ? "ATI text" : "usual text");
        VendorScope vendor(ati);
        fxPS2Blur blur;
        blur.addInput(&column);
        blur.glowFactor.setValue(float(glow));
        blur.offset.setValue(float(offset));
        blur.divisions.setValue(W);
        blur.update();
        pictures[ati] = texels(GL_TEXTURE_2D, blur.getTexture());
        ASSERT_EQ(pictures[ati].size(), size_t(W * H));
        for (int y : {0, 3, 7})
            for (int x = 0; x < W; ++x) {
                const Rgba t = pictures[ati][size_t(y) * W + x];
                ASSERT_LE(std::abs(t[0] - expected(x)), 1) << "x " << x << " y " << y;
                ASSERT_EQ(t[0], t[1]);
                ASSERT_EQ(t[0], t[2]);
            }
    }
    EXPECT_EQ(maxDifference(pictures[0], pictures[1]), 0);
    EXPECT_GT(expected(kColumn + 9), expected(kColumn + 10)) << "the ninth tap still reaches";
}

TEST_F(BlurEffects, TheRadialBlurKeepsItsCentreInBothVendorVariants) {
    // A checkerboard: any tap that leaves the pixel changes it.
    constexpr int W = 64;
    const auto boardAt = [](int x, int y) {
        return (x / 2 + y / 2) % 2 ? Rgba{240, 30, 60, 255} : Rgba{10, 200, 120, 255};
    };
    FixedTexture board(W, W, boardAt);
    std::vector<Rgba> radial[2];
    for (bool ati : {false, true}) {
        SCOPED_TRACE(ati ? "ATI text" : "usual text");
        VendorScope vendor(ati);
        RenderRadialBlur blur;
        blur.addInput(&board);
        blur.glowFactor.setValue(1.1f);
        blur.offset.setValue(0.05f);
        blur.divisions.setValue(8);
        blur.scale.setValue(1);
        blur.bias.setValue(0.5f);
        blur.center.setComponents({20.5f / W, 40.5f / W}); // the centre of texel (20, 40)
        blur.update();
        radial[ati] = texels(GL_TEXTURE_2D, blur.getTexture());
        const Rgba in = boardAt(20, 40);
        const Rgba centre = radial[ati][40 * W + 20];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(centre[c], channelOf(0.05 + 1.1 * in[c] / 255.0), 1) << c;
        EXPECT_EQ(centre[3], 255);
        // Far from the centre the taps spread over several squares: the
        // result lies between what either colour alone would give.
        const Rgba corner = radial[ati][60 * W + 60];
        EXPECT_LT(corner[1], channelOf(0.05 + 1.1 * 200 / 255.0) - 20);
        EXPECT_GT(corner[1], channelOf(0.05 + 1.1 * 30 / 255.0) + 20);
    }
    EXPECT_EQ(maxDifference(radial[0], radial[1]), 0);
}

// A view-projection of a camera 5 units back from the origin, looking down
// -z, and its inverse; `shiftX` moves the camera sideways.
struct CameraPair {
    Matrix4 viewProjection, inverse;
};
CameraPair cameraAt(float shiftX) {
    const double n = kNear, f = kFar, t = n * std::tan(30.0 * 3.14159265358979 / 180.0);
    Matrix4 projection;
    projection.at(0, 0) = float(n / t);
    projection.at(1, 1) = float(n / t);
    projection.at(2, 2) = float(-(f + n) / (f - n));
    projection.at(2, 3) = float(-2 * f * n / (f - n));
    projection.at(3, 2) = -1;
    projection.at(3, 3) = 0;
    Matrix4 view;
    view.at(0, 3) = -shiftX;
    view.at(2, 3) = -5;
    CameraPair pair;
    pair.viewProjection = multiply(projection, view);
    Matrix4 viewInverse = view, projectionInverse = projection;
    rigidInverse(viewInverse);
    perspectiveInverse(projectionInverse);
    pair.inverse = multiply(viewInverse, projectionInverse);
    return pair;
}

TEST_F(BlurEffects, MotionBlurFollowsTheCameraAndDrawsNothingWithoutOne) {
    constexpr int W = 32;
    FixedTexture stripes(W, W, [](int x, int) {
        return (x / 2) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    });
    RenderTarget scene;
    drawScene(scene, W, W, stripes, storedDepth(20), storedDepth(20));
    const std::vector<Rgba> input = texels(GL_TEXTURE_2D, scene.getTexture());

    FloatOperator camera; // any operator names a camera in the store
    const CameraPair still = cameraAt(0), moved = cameraAt(0.4f);
    std::vector<Rgba> unmoved[2];
    for (bool ati : {false, true}) {
        SCOPED_TRACE(ati ? "ATI text" : "usual text");
        VendorScope vendor(ati);
        demoContext().resetTimeline();
        RenderMotionBlur blur;
        blur.addInput(&scene);
        blur.strength.setValue(1);
        blur.maximalLength.setValue(1.5f / W);

        // The first frame of a camera compares with the identity: a
        // picture, but not the scene's.
        demoContext().storeCameraMatrices(&camera, still.viewProjection, still.inverse);
        blur.update();
        EXPECT_GT(maxDifference(texels(GL_TEXTURE_2D, blur.getTexture()), input), 60);

        // Unmoved since the last frame: the velocity is below the cut-off
        // and the image comes back.
        demoContext().storeCameraMatrices(&camera, still.viewProjection, still.inverse);
        blur.update();
        unmoved[ati] = texels(GL_TEXTURE_2D, blur.getTexture());
        EXPECT_LE(maxDifference(unmoved[ati], input), 1);

        // Moved sideways: the stripes smear.
        demoContext().storeCameraMatrices(&camera, moved.viewProjection, moved.inverse);
        blur.update();
        EXPECT_GT(maxDifference(texels(GL_TEXTURE_2D, blur.getTexture()), input), 60);

        // Without a current camera nothing is drawn: the last image stays.
        const std::vector<Rgba> last = texels(GL_TEXTURE_2D, blur.getTexture());
        demoContext().resetTimeline();
        blur.update();
        EXPECT_EQ(maxDifference(texels(GL_TEXTURE_2D, blur.getTexture()), last), 0);

        // Both inputs are read with edge clamping and linear filtering,
        // which stay on them.
        EXPECT_EQ(textureParameter(scene.getDepthTexture(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(scene.getTexture(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    }
    EXPECT_EQ(maxDifference(unmoved[0], unmoved[1]), 0);
}

// A scene drawn on demand: its camera stores the next pose when its image
// is first asked for in a frame, as a scene behind a RenderMerge does.
class SceneOnDemand : public RenderOperator {
  public:
    SceneOnDemand(RenderTarget& drawn, const Operator& camera) : drawn_(drawn), camera_(camera) {}
    void nextFrame(const CameraPair& pose) {
        pose_ = pose;
        drawnThisFrame_ = false;
    }
    uint32_t getTexture() override {
        if (!drawnThisFrame_)
            demoContext().storeCameraMatrices(&camera_, pose_.viewProjection, pose_.inverse);
        drawnThisFrame_ = true;
        return drawn_.getTexture();
    }
    uint32_t getDepthTexture() override { return drawn_.getDepthTexture(); }
    Vector2Int getSize() override { return drawn_.getSize(); }

  private:
    RenderTarget& drawn_;
    const Operator& camera_;
    CameraPair pose_;
    bool drawnThisFrame_ = false;
};

TEST_F(BlurEffects, MotionBlurUsesTheCameraOfASceneDrawnOnDemand) {
    constexpr int W = 32;
    FixedTexture stripes(W, W, [](int x, int) {
        return (x / 2) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    });
    RenderTarget drawn;
    drawScene(drawn, W, W, stripes, storedDepth(20), storedDepth(20));
    const std::vector<Rgba> input = texels(GL_TEXTURE_2D, drawn.getTexture());
    FloatOperator camera;
    SceneOnDemand scene(drawn, camera);
    RenderMotionBlur blur;
    blur.addInput(&scene);
    blur.strength.setValue(1);
    blur.maximalLength.setValue(1.5f / W);

    // Frame 1 is the camera's first: compared with the identity, smeared.
    scene.nextFrame(cameraAt(0));
    blur.update();
    ASSERT_NE(blur.getTexture(), 0u);
    EXPECT_GT(maxDifference(texels(GL_TEXTURE_2D, blur.getTexture()), input), 60);
    // Frame 2, unmoved: this frame's pose against the last one, so sharp.
    scene.nextFrame(cameraAt(0));
    blur.update();
    EXPECT_LE(maxDifference(texels(GL_TEXTURE_2D, blur.getTexture()), input), 1);
    // Frame 3, moved.
    scene.nextFrame(cameraAt(0.4f));
    blur.update();
    EXPECT_GT(maxDifference(texels(GL_TEXTURE_2D, blur.getTexture()), input), 60);
}

TEST_F(BlurEffects, DepthOfFieldIsSharpAtTheFocusAndBlurredFromFocusPlusRangeOn) {
    constexpr int W = 16, H = 8;
    const Rgba sharpColour{230, 30, 30, 128}, blurColour{20, 40, 220, 255};
    FixedTexture sharp(W, H, sharpColour);
    CanvasImage blurred(W, H, blurColour);
    RenderTarget scene;
    drawScene(scene, W, H, sharp, storedDepth(10), storedDepth(40)); // left at 10, right at 40
    DepthOfField dof;
    dof.addInput(&scene);
    dof.addInput(&blurred.upload);
    dof.clipRange.setComponents({kNear, kFar});
    const Rgba sceneColour = texel(scene.getTexture(), W, 2, 2);

    struct Case {
        float focus, range;
        double leftMix, rightMix; // 0 sharp, 1 blurred
    };
    for (const Case& c : {Case{10, 5, 0, 1}, Case{40, 5, 1, 0}, Case{12.5f, 5, 0.5, 1}, Case{25, 15, 1, 1},
                          Case{25, 30, 0.5, 0.5}}) {
        SCOPED_TRACE(::testing::PrintToString(c.focus) + " +- " + ::testing::PrintToString(c.range));
        dof.focusDistance.setValue(c.focus);
        dof.focusRange.setValue(c.range);
        dof.update();
        for (auto [x, mix] : {std::pair{3, c.leftMix}, std::pair{12, c.rightMix}}) {
            const Rgba got = texel(dof.getTexture(), W, x, 4);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], channelOf(((1 - mix) * sceneColour[k] + mix * blurColour[k]) / 255.0), 1)
                    << "x " << x << " channel " << k;
            EXPECT_EQ(got[3], 255);
        }
    }
}

TEST_F(BlurEffects, AmbientOcclusionCountsFartherSamplesOnTopOfInitSum) {
    constexpr int W = 32, H = 8;
    FixedTexture grey(W, H, Rgba{128, 128, 128, 255});
    CanvasImage randomVectors(4, 4, {200, 60, 120, 255});
    RenderTarget scene;
    drawScene(scene, W, H, grey, storedDepth(10), storedDepth(40)); // a near left half
    RenderSSAO ssao;
    ssao.addInput(&scene);
    ssao.addInput(&randomVectors.upload);
    ssao.clipRange.setComponents({kNear, kFar});
    ssao.kernelScale.setValue(6);

    const auto row = [&](int y) {
        std::vector<int> r;
        const std::vector<Rgba> all = texels(GL_TEXTURE_2D, ssao.getTexture());
        for (int x = 0; x < W; ++x) {
            const Rgba t = all[size_t(y) * W + x];
            EXPECT_TRUE(t[0] == t[1] && t[1] == t[2] && t[3] == 255) << "grey, opaque";
            r.push_back(t[0]);
        }
        return r;
    };

    // initSum 1 is white whatever the depth says.
    ssao.passes.setValue(2);
    ssao.initSum.setValue(1);
    ssao.update();
    for (int v : row(4))
        EXPECT_EQ(v, 255);

    // From 0: only the near side of the step sees farther samples.
    ssao.initSum.setValue(0);
    ssao.update();
    std::vector<int> occlusion = row(4);
    EXPECT_EQ(occlusion[2], 0);
    EXPECT_GT(occlusion[15], 0);
    EXPECT_EQ(occlusion[17], 0);
    EXPECT_EQ(occlusion[28], 0);

    // No passes: nothing is sampled and the picture is initSum.
    for (int passes : {0, -3}) {
        ssao.passes.setValue(passes);
        ssao.initSum.setValue(0.5f);
        ssao.update();
        for (int v : row(4))
            EXPECT_NEAR(v, 128, 1) << passes;
    }
}

// A division count of 0 would put every tap at infinity; it draws as 1.
TEST_F(BlurEffects, ZeroDivisionsDrawAsOne) {
    constexpr int W = 16;
    FixedTexture ramp(W, W, [](int x, int y) { return Rgba{x * 16, y * 16, 128, 255}; });
    fxPS2Blur glow;
    RenderRadialBlur radial;
    radial.center.setComponents({0.3f, 0.6f});
    radial.scale.setValue(0.5f);
    struct Case {
        EffectOperator& effect;
        FloatOperator& glowFactor;
        IntOperator& divisions;
    };
    for (const Case& c :
         {Case{glow, glow.glowFactor, glow.divisions}, Case{radial, radial.glowFactor, radial.divisions}}) {
        c.effect.addInput(&ramp);
        c.glowFactor.setValue(1);
        c.divisions.setValue(1);
        c.effect.update();
        const std::vector<Rgba> one = texels(GL_TEXTURE_2D, c.effect.getTexture());
        c.divisions.setValue(0);
        c.effect.update();
        EXPECT_EQ(maxDifference(texels(GL_TEXTURE_2D, c.effect.getTexture()), one), 0);
    }
    EXPECT_FLOAT_EQ(tapStep(0), 1.0f);
    EXPECT_FLOAT_EQ(tapStep(4), 0.25f);
    EXPECT_FLOAT_EQ(tapStep(-2), -0.5f) << "a negative count is a finite step and stays";
}

TEST_F(BlurEffects, TheBlurTargetsFollowTheInputSizeAndLeaveTheirWrapModes) {
    FixedTexture small(8, 4, Rgba{50, 60, 70, 255}), large(16, 8, Rgba{50, 60, 70, 255});
    fxPS2Blur blur;
    blur.addInput(&small);
    blur.glowFactor.setValue(1);
    blur.divisions.setValue(8);
    blur.update();
    ASSERT_NE(blur.intermediateTarget(), nullptr);
    EXPECT_EQ(blur.intermediateTarget()->width, 8);
    EXPECT_EQ(blur.intermediateTarget()->height, 4);
    EXPECT_EQ(textureParameter(small.getTexture(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    blur.inputs.removeFirst(&small);
    blur.addInput(&large);
    blur.update();
    EXPECT_EQ(blur.intermediateTarget()->width, 16);
    EXPECT_EQ(blur.intermediateTarget()->height, 8);
    EXPECT_EQ(blur.getRenderTarget()->width, 16);
    EXPECT_EQ(texel(blur.getTexture(), 16, 9, 5), (Rgba{50, 60, 70, 255}));

    RenderRadialBlur radial;
    radial.addInput(&small);
    radial.divisions.setValue(4);
    radial.update();
    EXPECT_EQ(textureParameter(small.getTexture(), GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(radial.getRenderTarget()->width, 8);
}

// The program names the context holds now (Mesa hands out small numbers).
std::vector<GLuint> livePrograms() {
    const auto isProgram = reinterpret_cast<PFNGLISPROGRAMPROC>(SDL_GL_GetProcAddress("glIsProgram"));
    std::vector<GLuint> names;
    for (GLuint n = 1; n < 512; ++n)
        if (isProgram(n)) names.push_back(n);
    return names;
}

TEST_F(BlurEffects, ProgramsAreBuiltOnceKeptAndReleasedWithTheEffect) {
    FixedTexture image(8, 8, Rgba{1, 2, 3, 255});
    const std::vector<GLuint> before = livePrograms();
    std::vector<GLuint> during;
    {
        fxPS2Blur blur;
        blur.addInput(&image);
        blur.divisions.setValue(8);
        blur.update();
        during = livePrograms();
        EXPECT_EQ(during.size(), before.size() + 2) << "one program per pass";
        blur.update();
        blur.update();
        EXPECT_EQ(livePrograms(), during) << "kept, not built again";
    }
    EXPECT_EQ(livePrograms(), before) << "released with the effect";
}

// The blurs that loop over their taps (so that llvmpipe generates one loop
// body instead of nineteen texture reads) draw the very bytes of their
// unrolled form: the same text with the weight table read by the counter
// and the constant bound, which the compiler unrolls and folds. Drawn over
// noise with linear filtering, for a few settings of each, into a float
// target, where a difference in the last bit shows (later passes of a
// chain may draw at that precision).
TEST_F(BlurEffects, TheLoopingBlursDrawTheBytesOfTheirUnrolledForm) {
    const auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const auto replaceLine = [](std::string text, const std::string& start, const std::string& line) {
        const size_t at = text.find(start);
        EXPECT_NE(at, std::string::npos) << start;
        if (at != std::string::npos) text.replace(at, text.find('\n', at) - at, line);
        return text;
    };
    const auto unrolled = [&](std::string text) {
        text = replaceAll(text, "uniform int taps = TAPS;\n", "");
        text =
            replaceLine(text, "#define BLUR_WEIGHTS",
                        "float weights[TAPS] = float[TAPS](0.93, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1);");
        text = replaceLine(text, "#define WEIGHT ", "#define WEIGHT weights[i]");
        text = replaceLine(text, "#define NEXT_WEIGHT", "#define NEXT_WEIGHT");
        text = replaceAll(text, "  BLUR_WEIGHTS;\n", "");
        return replaceAll(text, "i < taps", "i < TAPS");
    };
    constexpr int W = 96, H = 64;
    uint32_t seed = 7;
    const auto noise = [&seed](int, int) {
        Rgba c;
        for (int i = 0; i < 4; ++i) {
            seed = seed * 1664525u + 1013904223u;
            c[i] = int(seed >> 24);
        }
        return c;
    };
    FixedTexture colour(W, H, noise), depth(W, H, noise);
    for (GLuint t : {colour.getTexture(), depth.getTexture()}) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
    gl::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth.getTexture());
    gl::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour.getTexture());
    glEnable(GL_TEXTURE_2D);
    GLuint floats = 0, framebuffer = 0;
    glGenTextures(1, &floats);
    glBindTexture(GL_TEXTURE_2D, floats);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, W, H, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, colour.getTexture());
    gl::glGenFramebuffersEXT(1, &framebuffer);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gl::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, floats, 0);
    ASSERT_EQ(gl::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    glViewport(0, 0, W, H);
    const auto draw = [&](GLuint program, int setting) {
        const float k = float(setting);
        gl::glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, depth.getTexture());
        gl::glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, colour.getTexture());
        gl::glUseProgram(program);
        setUniformInt(program, "inputTexture", 0);
        setUniformInt(program, "colorTexture", 0);
        setUniformInt(program, "depthTexture", 1);
        setUniformFloat(program, "glowFactor", 0.7f + 0.45f * k);
        setUniformFloat(program, "offset", 0.013f * k);
        setUniformFloat(program, "stepH", (1.3f + k) / float(W));
        setUniformFloat(program, "stepV", (0.7f + k) / float(H));
        Matrix4 identity, previous;
        previous.m[0] = 1.03f + 0.02f * k;
        previous.m[1] = 0.011f;
        previous.m[4] = -0.017f;
        previous.m[5] = 0.97f;
        previous.m[12] = 0.004f * k;
        previous.m[13] = -0.003f;
        setUniformMatrix4(program, "matWorldTProjection", identity.m);
        setUniformMatrix4(program, "matPreviousProjectionTWorld", previous.m);
        setUniformFloat(program, "strength", 1.0f + k);
        setUniformFloat(program, "maximalColor", 0.02f + 0.01f * k);
        setUniformVec2(program, "textureSize", float(W), float(H));
        drawFullScreenQuad();
        gl::glUseProgram(0);
        std::vector<float> picture(size_t(W) * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_FLOAT, picture.data());
        return picture;
    };
    const std::vector<Rgba> noiseTexels = texels(GL_TEXTURE_2D, colour.getTexture());
    std::vector<float> input(size_t(W) * H * 4);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float(noiseTexels[i / 4][int(i % 4)]) / 255.0f;
    for (const char* text :
         {fxPS2Blur::kHorizontalShader, fxPS2Blur::kVerticalShader, RenderMotionBlur::kFragmentShader}) {
        const std::string reference = unrolled(text);
        ASSERT_NE(reference, text);
        ASSERT_EQ(reference.find("taps"), std::string::npos) << reference;
        BuiltProgram looping = buildFragmentProgram(text);
        BuiltProgram straight = buildFragmentProgram(reference.c_str());
        ASSERT_TRUE(looping.ok) << text;
        ASSERT_TRUE(straight.ok) << reference;
        for (int setting = 0; setting < 3; ++setting) {
            SCOPED_TRACE(std::string(text).substr(0, 200) + "... setting " + std::to_string(setting));
            const std::vector<float> picture = draw(looping.program, setting);
            const std::vector<float> reference = draw(straight.program, setting);
            size_t differing = 0, changed = 0;
            for (size_t i = 0; i < picture.size(); ++i) {
                differing += std::memcmp(&picture[i], &reference[i], sizeof(float)) != 0;
                changed += std::fabs(picture[i] - input[i]) > 0.05f;
            }
            EXPECT_EQ(differing, 0u) << "of " << picture.size() << " floats";
            EXPECT_GT(changed, picture.size() / 4) << "the blur changes the picture";
            EXPECT_NE(picture, draw(looping.program, setting + 1)) << "and its settings change it";
        }
        deleteProgram(looping);
        deleteProgram(straight);
    }
    glDisable(GL_TEXTURE_2D);
    gl::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    activeTarget().rebind();
    gl::glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteTextures(1, &floats);
}

TEST(VendorVariant, OnlyTheAtiTextLosesItsFirstComment) {
    const char* source = "#version 120\n//#define ATI\nvoid main() {} // done\n";
    EXPECT_EQ(vendorVariant(source, false), source);
    EXPECT_EQ(vendorVariant(source, true), "#version 120\n  #define ATI\nvoid main() {} // done\n");
    for (const char* text : {fxPS2Blur::kHorizontalShader, fxPS2Blur::kVerticalShader,
                             RenderRadialBlur::kFragmentShader, RenderMotionBlur::kFragmentShader})
        EXPECT_EQ(std::string(text).rfind("#version 120\n//#define ATI\n", 0), 0u) << text;
}

} // namespace
} // namespace lantern
