// The colour and distortion effects on a real context: the colour matrix,
// contrast, polar displacement and per-channel distortion, their target
// sizes and wrap modes, and which of them draw again when they are clean.

#include "RenderGl.h"

#include <cmath>

#include "Operators/Bitmap/Canvas.h"
#include "Operators/Render/BitmapToRender.h"
#include "Operators/Render/ChannelMixer.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/fxContrast.h"
#include "Operators/Render/fxDisplace2D.h"
#include "Operators/Render/fxDistortRGB.h"

namespace lantern {
namespace {

using testing::FixedTexture;
using testing::pack;
using testing::Rgba;

// A w x h image of one colour, made as a scene makes one: a Canvas
// uploaded by BitmapToRender.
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

// Two colours in a checkerboard of 2 x 2 squares: every pixel's
// neighbourhood differs, so any shift or blur shows.
Rgba checker(int x, int y) {
    return (x / 2 + y / 2) % 2 ? Rgba{230, 40, 90, 255} : Rgba{20, 180, 250, 128};
}

int channelOf(double v) {
    return int(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0));
}

class ColourEffects : public testing::RenderGl {
  protected:
    // Every texel of `texture` (w x h) within `tolerance` of expected(x, y).
    template <typename F> void expectImage(GLuint texture, int w, int h, F expected, int tolerance = 1) {
        ASSERT_NE(texture, 0u);
        const std::vector<Rgba> got = texels(GL_TEXTURE_2D, texture);
        ASSERT_EQ(got.size(), size_t(w) * size_t(h));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba want = expected(x, y), have = got[size_t(y) * w + x];
                for (int c = 0; c < 4; ++c)
                    if (std::abs(want[c] - have[c]) > tolerance && wrong++ < 4)
                        ADD_FAILURE() << "at (" << x << ", " << y << ") channel " << c << ": " << have[c]
                                      << ", expected " << want[c];
            }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(ColourEffects, ChannelMixerIdentityKeepsTheImageAndARealMatrixMixesAndAdds) {
    FixedTexture image(8, 8, checker);
    ChannelMixer mixer;
    mixer.addInput(&image);
    mixer.mulR.setComponents({1, 0, 0, 0});
    mixer.mulG.setComponents({0, 1, 0, 0});
    mixer.mulB.setComponents({0, 0, 1, 0});
    mixer.mulA.setComponents({0, 0, 0, 1});
    mixer.update();
    expectImage(mixer.getTexture(), 8, 8, checker);

    // Red from green, green from red and blue, blue from luminance-ish
    // weights, alpha forced up; `add` shifts each channel.
    const std::array<std::array<float, 4>, 4> rows = {
        {{0, 1, 0, 0}, {0.5f, 0, 0.5f, 0}, {0.3f, 0.6f, 0.1f, 0}, {0, 0, 0, 0.5f}}};
    const std::array<float, 4> add = {0.1f, -0.05f, 0, 0.5f};
    mixer.mulR.setComponents(rows[0]);
    mixer.mulG.setComponents(rows[1]);
    mixer.mulB.setComponents(rows[2]);
    mixer.mulA.setComponents(rows[3]);
    mixer.add.setComponents(add);
    mixer.update();
    expectImage(mixer.getTexture(), 8, 8, [&](int x, int y) {
        const Rgba in = checker(x, y);
        Rgba out;
        for (int c = 0; c < 4; ++c) {
            double v = add[c];
            for (int k = 0; k < 4; ++k)
                v += rows[c][k] * (in[k] / 255.0);
            out[c] = channelOf(v);
        }
        return out;
    });
}

TEST_F(ColourEffects, ContrastDoublesAroundMidGrey) {
    CanvasImage grey(4, 4, {153, 64, 191, 200});
    fxContrast contrast;
    contrast.addInput(&grey.upload);
    contrast.factor.setComponents({2, 2, 2, 1});
    contrast.offset.setComponents({-0.5f, -0.5f, -0.5f, 0});
    contrast.update();
    expectImage(contrast.getTexture(), 4, 4, [](int, int) {
        return Rgba{channelOf(2 * 153 / 255.0 - 0.5), channelOf(2 * 64 / 255.0 - 0.5),
                    channelOf(2 * 191 / 255.0 - 0.5), 200};
    });
}

// Overwrites the pixels of a texture without telling anyone.
void refill(GLuint texture, int w, int h, Rgba c) {
    std::vector<uint32_t> data(size_t(w) * size_t(h), pack(c));
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// An effect draws again when its input's picture may have changed, even
// without an invalidation (a target that clips draw into), and keeps its
// image only when the input says its picture is the one drawn from.
TEST_F(ColourEffects, EffectsDrawAgainWhenTheirInputsPictureChanged) {
    const Rgba before{10, 20, 30, 255}, after{200, 100, 50, 255}, last{5, 6, 7, 255};
    FixedTexture image(4, 4, before);
    ChannelMixer mixer; // identity
    mixer.mulR.setComponents({1, 0, 0, 0});
    mixer.mulG.setComponents({0, 1, 0, 0});
    mixer.mulB.setComponents({0, 0, 1, 0});
    mixer.mulA.setComponents({0, 0, 0, 1});
    fxContrast contrast; // identity
    contrast.factor.setComponents({1, 1, 1, 1});
    for (EffectOperator* e : std::initializer_list<EffectOperator*>{&mixer, &contrast}) {
        e->addInput(&image);
        e->update();
        EXPECT_EQ(texel(e->getTexture(), 4, 1, 1), before);
    }

    // The image cannot tell: its readers draw on every update.
    refill(image.getTexture(), 4, 4, after); // nothing is invalidated
    mixer.update();
    contrast.update();
    EXPECT_FALSE(mixer.isDirty());
    EXPECT_EQ(texel(mixer.getTexture(), 4, 1, 1), after);
    EXPECT_EQ(texel(contrast.getTexture(), 4, 1, 1), after);

    // It can tell: a refill it does not report is not drawn from...
    image.knowsItsPicture = true;
    image.pictureDrawn();
    mixer.update();
    refill(image.getTexture(), 4, 4, last);
    mixer.update();
    EXPECT_EQ(texel(mixer.getTexture(), 4, 1, 1), after) << "same picture count: the image is kept";
    // ...a reported one is, and so is an invalidation of the effect.
    image.pictureDrawn();
    mixer.update();
    EXPECT_EQ(texel(mixer.getTexture(), 4, 1, 1), last);
    refill(image.getTexture(), 4, 4, before);
    mixer.invalidate();
    mixer.update();
    EXPECT_EQ(texel(mixer.getTexture(), 4, 1, 1), before);
}

TEST_F(ColourEffects, AWrongNumberOfInputsKeepsTheLastImage) {
    const Rgba first{90, 90, 90, 255};
    FixedTexture image(4, 4, first), extra(4, 4, Rgba{});
    fxContrast contrast;
    contrast.factor.setComponents({1, 1, 1, 1});
    contrast.update();
    EXPECT_EQ(contrast.getTexture(), 0u) << "no input: nothing drawn yet";
    contrast.addInput(&image);
    contrast.update();
    contrast.addInput(&extra);
    refill(image.getTexture(), 4, 4, Rgba{255, 0, 0, 255});
    contrast.update();
    EXPECT_EQ(texel(contrast.getTexture(), 4, 2, 2), first);

    fxDisplace2D displace; // needs two
    displace.addInput(&image);
    displace.update();
    EXPECT_EQ(displace.getTexture(), 0u);
}

TEST_F(ColourEffects, ZeroDisplacementAndZeroDistortionReproduceTheImage) {
    FixedTexture image(8, 8, checker);
    // A map with every channel in use, so that only the zero parameters
    // keep the image in place.
    FixedTexture map(8, 8, [](int x, int y) { return Rgba{x * 30, y * 30, 255 - x * 20, 255 - y * 10}; });

    fxDisplace2D displace;
    displace.addInput(&image);
    displace.addInput(&map);
    displace.angle.setComponents({3.0f, 0.7f});
    for (int clamp : {0, 1}) {
        displace.clamp.setValue(clamp);
        displace.update();
        expectImage(displace.getTexture(), 8, 8, checker, 0);
    }

    fxDistortRGB distort;
    distort.addInput(&image);
    distort.addInput(&map);
    distort.params1.setComponents({0.1f, 0.4f, 1.6f, -0.3f}); // map columns; shifts and amounts stay 0
    distort.update();
    expectImage(distort.getTexture(), 8, 8, checker, 0);
}

TEST_F(ColourEffects, DisplacementMovesByTheMapsDistanceAndAngle) {
    // A vertical ramp over 16 rows; the map asks everywhere for a shift of
    // 4/16 of the texture upward (angle 0: sin 0 = 0 across, cos 0 = 1 up).
    FixedTexture image(4, 16, [](int, int y) { return Rgba{y * 16, 0, 0, 255}; });
    FixedTexture map(4, 16, Rgba{255, 0, 0, 255});
    fxDisplace2D displace;
    displace.addInput(&image);
    displace.addInput(&map);
    displace.distance.setComponents({25.0f, 0.0f}); // red 1 x 25 / 100 = 0.25
    displace.angle.setComponents({0.0f, 0.0f});
    for (int clamp : {1, 0}) {
        SCOPED_TRACE(clamp);
        displace.clamp.setValue(clamp);
        displace.update();
        // Rows past the top clamp to the last row, or wrap to the bottom.
        expectImage(displace.getTexture(), 4, 16, [clamp](int, int y) {
            const int from = y + 4;
            return Rgba{16 * (from < 16 ? from : clamp ? 15 : from - 16), 0, 0, 255};
        });
        glBindTexture(GL_TEXTURE_2D, map.getTexture());
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(wrap, clamp ? GL_CLAMP : GL_REPEAT) << "the mode stays on the inputs";
    }
}

TEST_F(ColourEffects, DistortionShiftsEachChannelByItsOwnMapColumn) {
    // Image: red and green ramps across, blue ramp up. Map: column 0 is
    // 0.5 in every channel, the rest 0.
    FixedTexture image(16, 8, [](int x, int y) { return Rgba{x * 16, x * 16, y * 32, 100}; });
    FixedTexture map(16, 8, [](int x, int) { return x == 0 ? Rgba{128, 128, 128, 128} : Rgba{0, 0, 0, 0}; });
    fxDistortRGB distort;
    distort.addInput(&image);
    distort.addInput(&map);
    // Red and blue read column 0 (s = 0.5); green reads column 8 (s = 0);
    // alpha reads column 0 and adds the sample x 1.
    distort.params1.setComponents({1.0f / 32, 17.0f / 32, 1.0f / 32 + 3, 1.0f / 32});
    distort.params2.setComponents({0.5f, 0.5f, 0, 0}); // red 0.25 across
    distort.params4.setComponents({0, 0, 0.5f, 0});    // blue 0.25 up
    distort.params3.setComponents({0, 0, 0, 1});
    distort.update();
    const double s = 128 / 255.0;
    expectImage(distort.getTexture(), 16, 8, [s](int x, int y) {
        // Shifts are s x 0.5 of the texture: 0.251 x 16 = 4.02 columns, x 8
        // = 2.01 rows, sampled at the nearest texel and clamped.
        const int red = std::min(15, x + 4), blue = std::min(7, y + 2);
        return Rgba{red * 16, x * 16, blue * 32, channelOf(100 / 255.0 + s)};
    });
}

TEST_F(ColourEffects, TwoImageEffectsTakeTheLargerOfEachSide) {
    FixedTexture image(512, 512, Rgba{0, 0, 0, 255}), map(256, 1024, Rgba{});
    fxDisplace2D displace;
    fxDistortRGB distort;
    for (EffectOperator* e : std::initializer_list<EffectOperator*>{&displace, &distort}) {
        e->addInput(&image);
        e->addInput(&map);
        e->update();
        ASSERT_NE(e->getRenderTarget(), nullptr);
        EXPECT_EQ(e->getRenderTarget()->width, 512);
        EXPECT_EQ(e->getRenderTarget()->height, 1024);
    }
}

} // namespace
} // namespace lantern
