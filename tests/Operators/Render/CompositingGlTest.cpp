// The compositing operators on a real context: bitmap uploads, layers,
// merging into a target, the difference pass, resizing and the
// pass-through.

#include "RenderGl.h"

#include "Operators/Bitmap/RenderText2.h"
#include "Operators/Render/BitmapToRender.h"
#include "Operators/Render/Layer2D.h"
#include "Operators/Render/RenderMeasure.h"
#include "Operators/Render/RenderMerge.h"
#include "Operators/Render/RenderSub.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Render/RenderTrace.h"
#include "Operators/Render/fxResize.h"

namespace lantern {
namespace {

using testing::FixedBitmap;
using testing::FixedTexture;
using testing::pack;
using testing::Rgba;

class Compositing : public testing::RenderGl {
  protected:
    // An off-screen destination of w x h, cleared to opaque black.
    void beginDestination(RenderTarget& t, int w, int h) {
        t.destination.setValue(RenderTarget::kOffscreen);
        t.widthParam.setValue(w);
        t.heightParam.setValue(h);
        t.clearFlags.setValue(3);
        t.clearColor.setComponents(0xFF000000u);
        t.render();
    }
};

// The usual blending: source over destination, added.
void useAlphaBlending(Layer2D& layer) {
    layer.srcColorFactor.setValue(GL_SRC_ALPHA);
    layer.srcAlphaFactor.setValue(GL_ONE);
    layer.dstColorFactor.setValue(GL_ONE_MINUS_SRC_ALPHA);
    layer.dstAlphaFactor.setValue(GL_ONE_MINUS_SRC_ALPHA);
    layer.colorEquation.setValue(GL_FUNC_ADD);
    layer.alphaEquation.setValue(GL_FUNC_ADD);
    layer.color.setComponents(0xFFFFFFFFu);
    layer.scale.setComponents({1.0f, 1.0f});
}

TEST_F(Compositing, BitmapToRenderUploadsRowsReversedIn2DAndTheBottomRowIn1D) {
    // A 3 x 2 bitmap: top row red shades, bottom row green shades.
    FixedBitmap bitmap(3, 2,
                       {pack({10, 0, 0, 255}), pack({20, 0, 0, 255}), pack({30, 0, 0, 255}),
                        pack({0, 40, 0, 255}), pack({0, 50, 0, 255}), pack({0, 60, 0, 255})});
    BitmapToRender upload;
    upload.magFilter.setValue(GL_NEAREST);
    upload.twoDimensional.setValue(1);
    upload.update();
    EXPECT_EQ(upload.getTexture(), 0u) << "no input: no texture";
    EXPECT_EQ(upload.getSize(), (Vector2Int{}));

    upload.addInput(&bitmap);
    upload.invalidate();
    upload.update();
    ASSERT_NE(upload.getTexture(), 0u);
    EXPECT_EQ(upload.getSize(), (Vector2Int{3, 2}));
    auto t = texels(GL_TEXTURE_2D, upload.getTexture());
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], (Rgba{0, 40, 0, 255})); // texture row 0: the bitmap's bottom row
    EXPECT_EQ(t[5], (Rgba{30, 0, 0, 255}));

    // One-dimensional: the bottom row only; the texture is made anew for
    // the other binding point, and again when switching back.
    for (int twoD : {0, 1, 0}) {
        upload.twoDimensional.setValue(twoD);
        upload.update();
        const GLenum binding = twoD ? GL_TEXTURE_2D : GL_TEXTURE_1D;
        EXPECT_EQ(upload.textureTarget(), binding);
        auto row = texels(binding, upload.getTexture());
        ASSERT_EQ(row.size(), twoD ? 6u : 3u);
        EXPECT_EQ(row[0], (Rgba{0, 40, 0, 255}));
        EXPECT_EQ(row[2], (Rgba{0, 60, 0, 255}));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "twoDimensional " << twoD;
    }
    // The 1D texture draws as vertical stripes of the bottom row.
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    upload.render();
    EXPECT_EQ(pixel(2, 60), (Rgba{0, 40, 0, 255}));
    EXPECT_EQ(pixel(60, 2), (Rgba{0, 60, 0, 255}));
}

TEST_F(Compositing, BitmapToRenderFiltersAndMipmapsFollowTheParameters) {
    std::vector<uint32_t> pixels(16, pack({200, 100, 50, 255}));
    FixedBitmap bitmap(4, 4, pixels);
    BitmapToRender upload;
    upload.addInput(&bitmap);
    struct Case {
        int mag, mipmaps, mipmapFilter;
        GLint min;
        bool levelTwo;
    } cases[] = {{GL_LINEAR, 0, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false},
                 {GL_NEAREST, 1, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, true}};
    for (const Case& c : cases) {
        upload.magFilter.setValue(c.mag);
        upload.mipmaps.setValue(c.mipmaps);
        upload.mipmapFilter.setValue(c.mipmapFilter);
        upload.twoDimensional.setValue(1);
        upload.update();
        glBindTexture(GL_TEXTURE_2D, upload.getTexture());
        GLint mag = 0, min = 0, levelTwoWidth = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &levelTwoWidth);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(mag, c.mag);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(levelTwoWidth == 1, c.levelTwo);
    }
}

TEST_F(Compositing, Layer2DKeepsTheAspectRatioAndCentresOverflow) {
    // A 60 x 20 input on a 40 x 40 destination: the layer is 120 pixels
    // wide, centred, 40 of them outside on each side.
    FixedTexture wide(60, 20, [](int x, int) {
        return x < 30 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    Layer2D layer;
    layer.addInput(&wide);
    useAlphaBlending(layer);
    RenderTarget dest;
    beginDestination(dest, 40, 40);
    layer.render();
    // Texture x = 40 .. 80 of 120 shows; the red half ends at 60 -> pixel 20.
    EXPECT_EQ(pixel(19, 20), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(20, 20), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(5, 0), (Rgba{255, 0, 0, 255})); // full height
    EXPECT_EQ(pixel(35, 39), (Rgba{0, 0, 255, 255}));
    activeTarget().setCurrent(nullptr);
}

TEST_F(Compositing, Layer2DScaledAndMovedCoversTheRightHalfOfTheMiddleBand) {
    FixedTexture white(8, 8, Rgba{255, 255, 255, 255});
    Layer2D layer;
    layer.addInput(&white);
    useAlphaBlending(layer);
    layer.stretch.setValue(1);
    layer.scale.setComponents({0.5f, 0.5f});
    layer.position.setComponents({0.25f, 0.0f});
    RenderTarget dest;
    beginDestination(dest, 40, 32);
    layer.render();
    const Rgba on{255, 255, 255, 255}, off{0, 0, 0, 255};
    EXPECT_EQ(pixel(20, 8), on); // left edge at the centre
    EXPECT_EQ(pixel(19, 16), off);
    EXPECT_EQ(pixel(39, 23), on);
    EXPECT_EQ(pixel(30, 7), off);  // below the band
    EXPECT_EQ(pixel(30, 24), off); // above it
    activeTarget().setCurrent(nullptr);
}

TEST_F(Compositing, Layer2DRotatesCounterClockwiseAboutItsPosition) {
    // Red on the left half of the texture, green on the right; a square
    // destination keeps the turn free of shear.
    FixedTexture halves(8, 8, [](int x, int) { return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
    Layer2D layer;
    layer.addInput(&halves);
    useAlphaBlending(layer);
    layer.stretch.setValue(1);
    layer.scale.setComponents({0.5f, 0.5f});
    layer.position.setComponents({0.25f, 0.25f}); // the layer's centre: pixel (30, 30)
    layer.rotation.setValue(90.0f);
    RenderTarget dest;
    beginDestination(dest, 40, 40);
    layer.render();
    // Turned a quarter counter-clockwise, the left half lies below.
    EXPECT_EQ(pixel(30, 23), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(30, 37), (Rgba{0, 255, 0, 255}));
    // It still covers the upper right quarter, about its own centre.
    EXPECT_EQ(pixel(10, 10), (Rgba{0, 0, 0, 255}));
    activeTarget().setCurrent(nullptr);
}

TEST_F(Compositing, Layer2DBlendsWithItsFactorsAndTint) {
    FixedTexture grey(4, 4, Rgba{100, 100, 100, 255});
    Layer2D layer;
    layer.addInput(&grey);
    useAlphaBlending(layer);
    layer.stretch.setValue(1);
    // Additive, tinted to the red channel at half strength.
    layer.srcColorFactor.setValue(GL_ONE);
    layer.dstColorFactor.setValue(GL_ONE);
    layer.color.setComponents(0xFF000080u);
    RenderTarget dest;
    beginDestination(dest, 16, 16);
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    layer.render();
    Rgba p = pixel(8, 8);
    EXPECT_NEAR(p[0], 51 + 50, 1);
    EXPECT_EQ(p[1], 51);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    activeTarget().setCurrent(nullptr);
}

// A layer of colour alpha 0 is not drawn where its blending keeps the
// destination whole, and is drawn where it does not; ONE / ZERO blending
// draws the tinted texture as it is.
TEST_F(Compositing, Layer2DSkipsOnlyTheDrawsThatCannotChangeAPixel) {
    struct Case {
        GLenum dstColor, dstAlpha, colorEquation;
        uint32_t color; // 0xAABBGGRR
        bool drawn;
        Rgba expected;
    };
    const Case cases[] = {
        {GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 0x00FFFFFFu, false, {51, 51, 51, 255}},
        {GL_ONE, GL_ONE, GL_FUNC_ADD, 0x00FFFFFFu, false, {51, 51, 51, 255}},
        {GL_ZERO, GL_ONE, GL_FUNC_ADD, 0x00FFFFFFu, true, {0, 0, 0, 255}},
        {GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, 0x00FFFFFFu, true, {51, 51, 51, 255}},
        {GL_ONE, GL_ONE, GL_FUNC_ADD, 0x01FFFFFFu, true, {51, 51, 51, 255}},
    };
    FixedTexture grey(4, 4, Rgba{100, 100, 100, 255});
    renderTrace().enable(true);
    for (const Case& c : cases) {
        Layer2D layer;
        layer.addInput(&grey);
        useAlphaBlending(layer);
        layer.stretch.setValue(1);
        layer.dstColorFactor.setValue(c.dstColor);
        layer.dstAlphaFactor.setValue(c.dstAlpha);
        layer.colorEquation.setValue(c.colorEquation);
        layer.color.setComponents(c.color);
        RenderTarget dest;
        beginDestination(dest, 16, 16);
        glClearColor(0.2f, 0.2f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderTrace().beginFrame();
        layer.render();
        EXPECT_EQ(renderTrace().frame().fullTargetDraws, c.drawn ? 1 : 0) << std::hex << c.dstColor;
        EXPECT_EQ(pixel(8, 8), c.expected) << std::hex << c.dstColor;
        activeTarget().setCurrent(nullptr);
    }

    Layer2D copy;
    copy.addInput(&grey);
    useAlphaBlending(copy);
    copy.stretch.setValue(1);
    copy.srcColorFactor.setValue(GL_ONE);
    copy.dstColorFactor.setValue(GL_ZERO);
    copy.dstAlphaFactor.setValue(GL_ZERO);
    copy.color.setComponents(0x80FF80FFu);
    RenderTarget dest;
    beginDestination(dest, 16, 16);
    renderTrace().beginFrame();
    copy.render();
    EXPECT_EQ(renderTrace().frame().fullTargetDraws, 1);
    EXPECT_EQ(pixel(8, 8), (Rgba{100, 50, 100, 128}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    renderTrace().enable(false);
    activeTarget().setCurrent(nullptr);
}

namespace {

// Marks one pixel of every text it is asked for.
class DotRasteriser : public TextRasteriser {
  public:
    void rasterise(const TextRequest&, uint8_t* mask, int32_t, int32_t) override {
        ++calls;
        mask[0] = 255;
    }
    int calls = 0;
};

} // namespace

// A text invalidated without a change is neither drawn nor uploaded again;
// a changed one is, and so is a change of the upload's own choices.
TEST_F(Compositing, BitmapToRenderUploadsOnlyChangedPixels) {
    DotRasteriser raster;
    RenderText2 text(16, 8);
    text.setRasteriser(&raster);
    text.color.setComponents(0xFFFFFFFFu);
    text.range.setComponents({0, 100});
    text.text.setValue(SimpleString("bar 1"));
    BitmapToRender upload;
    upload.magFilter.setValue(GL_NEAREST);
    upload.twoDimensional.setValue(1);
    upload.addInput(&text);
    renderTrace().enable(true);
    const auto uploadsAfter = [&](const std::function<void()>& change) {
        change();
        renderTrace().beginFrame();
        upload.update();
        return renderTrace().frame().uploads;
    };
    EXPECT_EQ(uploadsAfter([] {}), 1);
    EXPECT_EQ(uploadsAfter([&] { text.text.setValue(SimpleString("bar 1")), text.invalidate(); }), 0);
    EXPECT_EQ(renderTrace().frame().unchangedUploads, 0);
    EXPECT_EQ(uploadsAfter([&] { text.text.setValue(SimpleString("bar 2")), text.invalidate(); }), 1);
    EXPECT_EQ(uploadsAfter([&] { upload.magFilter.setValue(GL_LINEAR), upload.magFilter.invalidate(); }), 1);
    EXPECT_EQ(raster.calls, 2);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, upload.getTexture());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(filter, GL_LINEAR);
    renderTrace().enable(false);
}

TEST_F(Compositing, Layer2DWithoutItsInputOrDestinationDrawsNothing) {
    FixedTexture empty(0, 0, Rgba{});
    Layer2D layer;
    useAlphaBlending(layer);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    layer.render(); // no input
    layer.addInput(&empty);
    layer.render(); // no current target: a 0 x 0 destination
    RenderTarget dest;
    beginDestination(dest, 8, 8);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    layer.render(); // an empty input keeps no aspect ratio
    EXPECT_EQ(pixel(4, 4), (Rgba{0, 0, 255, 255}));
    activeTarget().setCurrent(nullptr);
    EXPECT_EQ(pixel(4, 4), (Rgba{0, 0, 255, 255}));
}

TEST_F(Compositing, RenderMergeDrawsItsInputsIntoTheFirstAndRestoresTheDestination) {
    RenderTarget into;
    into.destination.setValue(RenderTarget::kOffscreen);
    into.widthParam.setValue(16);
    into.heightParam.setValue(16);
    into.clearFlags.setValue(3);
    into.clearColor.setComponents(0xFF0000FFu); // red
    FixedTexture green(4, 4, Rgba{0, 255, 0, 255});
    Layer2D layer;
    layer.addInput(&green);
    useAlphaBlending(layer);
    layer.stretch.setValue(1);
    layer.scale.setComponents({0.5f, 1.0f});
    layer.position.setComponents({-0.25f, 0.0f}); // the left half
    RenderMerge merge;
    merge.addInput(&into);
    merge.addInput(&layer);

    RenderTarget outer;
    beginDestination(outer, 32, 32);
    const GLuint texture = merge.getTexture(); // dirty: merges first
    EXPECT_EQ(texture, into.getTexture());
    EXPECT_EQ(texel(texture, 16, 3, 8), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(texel(texture, 16, 12, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_FALSE(merge.isDirty());
    EXPECT_EQ(activeTarget().current(), &outer);
    EXPECT_EQ(boundFramebuffer(), GLint(outer.getRenderTarget()->framebuffer));
    EXPECT_EQ(viewport()[2], 32);
    activeTarget().setCurrent(nullptr);

    // Too few inputs, or a first input that is no RenderTarget: nothing.
    RenderMerge lonely, wrongFirst;
    lonely.addInput(&into);
    wrongFirst.addInput(&layer);
    wrongFirst.addInput(&into);
    EXPECT_EQ(lonely.getTexture(), 0u);
    EXPECT_EQ(wrongFirst.getTexture(), 0u);
}

// Reports a fixed depth texture name; draws nothing.
class DepthSource : public RenderOperator {
  public:
    explicit DepthSource(uint32_t name) : name_(name) {}
    uint32_t getDepthTexture() override { return name_; }
    void render() override {}

  private:
    uint32_t name_;
};

TEST_F(Compositing, RenderMergeDepthSourceIndexIsClamped) {
    RenderTarget into;
    into.destination.setValue(RenderTarget::kOffscreen);
    into.widthParam.setValue(8);
    into.heightParam.setValue(8);
    DepthSource one(1001), two(1002);
    RenderMerge merge;
    merge.addInput(&into);
    merge.addInput(&one);
    merge.addInput(&two);
    struct Case {
        int32_t index;
        uint32_t depth;
    } cases[] = {{7, 1002}, {1, 1001}, {-3, 0}};
    for (const Case& c : cases) {
        merge.depthSource.setValue(c.index);
        uint32_t depth = merge.getDepthTexture();
        // Index 0 is the target's own depth texture.
        EXPECT_EQ(depth, c.index <= 0 ? into.getDepthTexture() : c.depth) << c.index;
    }
    EXPECT_NE(into.getDepthTexture(), 0u);
    RenderMerge none;
    EXPECT_EQ(none.getDepthTexture(), 0u);
}

TEST_F(Compositing, RenderSubAddsTheDifferenceAboveTheThreshold) {
    // A and B agree on the left half; on the right A is 0.5 grey and B 0.25.
    FixedTexture a(8, 4, [](int, int) { return Rgba{128, 128, 128, 255}; });
    FixedTexture b(8, 4, [](int x, int) { return x < 4 ? Rgba{128, 128, 128, 255} : Rgba{64, 64, 64, 255}; });
    RenderSub sub;
    sub.addInput(&a);
    sub.addInput(&b);
    struct Case {
        float strength, threshold;
        int right;
    } cases[] = {{1.0f, 0.0f, 192}, {1.0f, 0.5f, 128}, {2.0f, 0.2f, 255}};
    for (const Case& c : cases) {
        sub.strength.setValue(c.strength);
        sub.threshold.setValue(c.threshold);
        sub.update();
        EXPECT_EQ(sub.getSize(), (Vector2Int{8, 4}));
        EXPECT_EQ(texel(sub.getTexture(), 8, 1, 1), (Rgba{128, 128, 128, 255})) << c.strength;
        EXPECT_NEAR(texel(sub.getTexture(), 8, 6, 1)[0], c.right, 1) << c.strength << " " << c.threshold;
    }
    EXPECT_EQ(boundFramebuffer(), 0); // no current target: the window again
    RenderSub one;
    one.addInput(&a);
    one.update();
    EXPECT_EQ(one.getTexture(), 0u);
}

TEST_F(Compositing, FxResizeResamplesToItsOwnSize) {
    FixedTexture big(64, 64, [](int x, int y) {
        return x < 32 && y < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    fxResize resize;
    resize.widthParam.setValue(16);
    resize.heightParam.setValue(8);
    resize.update();
    EXPECT_EQ(resize.getTexture(), 0u) << "no input";
    resize.addInput(&big);
    resize.invalidate();
    resize.update();
    EXPECT_EQ(resize.getSize(), (Vector2Int{16, 8}));
    EXPECT_EQ(resize.getRenderTarget()->width, 16);
    EXPECT_EQ(texel(resize.getTexture(), 16, 2, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(texel(resize.getTexture(), 16, 12, 6), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(boundFramebuffer(), 0);
}

TEST_F(Compositing, RenderMeasurePassesItsSingleInputThrough) {
    FixedTexture image(12, 6, Rgba{1, 2, 3, 255});
    RenderMeasure measure;
    EXPECT_EQ(measure.getTexture(), 0u);
    EXPECT_EQ(measure.getSize(), (Vector2Int{}));
    measure.addInput(&image);
    measure.update();
    EXPECT_EQ(measure.getTexture(), image.getTexture());
    EXPECT_EQ(measure.getSize(), (Vector2Int{12, 6}));
    measure.addInput(&image);
    EXPECT_EQ(measure.getTexture(), 0u) << "two inputs";
}

} // namespace
} // namespace lantern
