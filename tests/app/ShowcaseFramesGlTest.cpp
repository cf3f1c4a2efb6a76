// The showcase drawn by `lantern render`'s renderer on SDL's offscreen
// driver: golden frames of every part at 320 x 180, and two renders of the
// same frames that agree to the byte.
//
// The golden frames are regenerated with LANTERN_UPDATE_GOLDEN=1 (then
// look at them before committing).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Operators/Bitmap/PngCodec.h"
#include "TestKit.h"
#include "app/OfflineRenderer.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

RenderOptions showcase(int w, int h) {
    RenderOptions o;
    o.file = (test::testData() / ".." / ".." / "examples" / "showcase").string();
    o.width = w;
    o.height = h;
    return o;
}

// The frame at t after the half second before it at 30 fps, as a video
// render draws it: levels, histories and motion blur need the frames
// before.
std::vector<uint8_t> frameAfterSpan(OfflineRenderer& renderer, double t) {
    std::vector<uint8_t> last;
    for (int64_t i = 0; i <= 15; ++i)
        last = renderer.renderFrame(renderFrameTime(t - 0.5, i, 30));
    return last;
}

TEST(ShowcaseFrames, GoldenFramesOfEveryPart) {
    test::pinFonts();
    constexpr int W = 320, H = 180;
    OfflineRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.open(showcase(W, H), error)) << error;
    ASSERT_TRUE(renderer.hasMusic());
    // Title, lantern, tunnel (twice), garden (twice), city (four times),
    // the way back, the credits.
    for (double t : {7.0, 22.0, 38.0, 54.0, 67.0, 77.0, 86.0, 98.0, 108.0, 122.0, 132.0, 142.0}) {
        SCOPED_TRACE(t);
        const std::vector<uint8_t>& rgba = frameAfterSpan(renderer, t);
        Bitmap frame(W, H);
        std::copy(rgba.begin(), rgba.end(), frame.bytes());
        char name[32];
        std::snprintf(name, sizeof name, "showcase-%03d.png", int(t));
        fs::path golden = test::testData() / ".." / "app" / "golden" / name;
        EXPECT_TRUE(test::matchesGolden(frame, golden, {.far = 8, .farBytes = W * H * 4 / 100, .mean = 1.5}));
        if (test::updatingGolden()) continue;
        // A frame that is mostly one colour would pass anything: each
        // golden frame shows a picture.
        Bitmap expected = test::readPng(golden);
        ASSERT_EQ(expected.width(), W);
        ASSERT_EQ(expected.height(), H);
        int64_t lit = 0;
        for (size_t i = 0; i < size_t(W) * H * 4; i += 4)
            if (expected.bytes()[i] + expected.bytes()[i + 1] + expected.bytes()[i + 2] > 90) ++lit;
        EXPECT_GT(lit, W * H / 50) << "golden frame " << name << " is nearly black";
    }
}

TEST(ShowcaseFrames, TwoRendersOfTheSameFramesAreIdentical) {
    test::pinFonts();
    constexpr int W = 160, H = 90;
    std::vector<std::vector<uint8_t>> runs[2];
    for (auto& run : runs) {
        OfflineRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.open(showcase(W, H), error)) << error;
        // The city on the beat: motion blur, the kick's history, flashes.
        for (int64_t i = 0; i < 10; ++i)
            run.push_back(renderer.renderFrame(renderFrameTime(96.0, i, 30)));
        // And a jump back into the tunnel.
        run.push_back(renderer.renderFrame(40.0f));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_TRUE(runs[0][i] == runs[1][i]) << "frame " << i;
    EXPECT_FALSE(runs[0].front() == runs[0][9]) << "the city does not move";
}

// `play --watch` reloads without computing every root first: each operator
// computes when a frame first needs it. The pictures must not change. Each
// frame comes after a warm-up from 0, so histories agree.
TEST(ShowcaseFrames, OperatorsComputedWhenFirstDrawnDrawTheSameFrames) {
    test::pinFonts();
    constexpr int W = 160, H = 90;
    constexpr double kFps = 30;
    // The tunnel, the city under motion blur, the credits.
    for (double t : {40.0, 98.0, 142.0}) {
        SCOPED_TRACE(t);
        std::vector<uint8_t> frames[2];
        for (int lazy = 0; lazy < 2; ++lazy) {
            OfflineRenderer renderer;
            std::string error;
            RenderOptions options = showcase(W, H);
            options.precompute = lazy == 0;
            ASSERT_TRUE(renderer.open(options, error)) << error;
            const int64_t k = nearestGridFrame(t, kFps);
            renderer.warmUp(k, kFps);
            frames[lazy] = renderer.renderFrame(gridFrameTime(k, kFps));
        }
        int64_t differing = 0, largest = 0;
        for (size_t b = 0; b < frames[0].size(); ++b) {
            const int64_t d = std::abs(int(frames[0][b]) - int(frames[1][b]));
            differing += d != 0;
            largest = std::max<int64_t>(largest, d);
        }
        EXPECT_EQ(differing, 0) << "largest difference " << largest;
    }
}

} // namespace
