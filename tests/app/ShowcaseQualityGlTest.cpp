// The showcase at its low quality levels: every 3D part still shows the
// picture of the default level (the same scene, softer), and the level is
// really applied (the pixels differ from the default's).
//
// The level is set in a scratch copy of the showcase: `qualitySetting`
// holds it and the settings binding goes to an operator nothing reads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestKit.h"
#include "app/OfflineRenderer.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

// A copy of the showcase whose quality is `level` whatever the settings.
fs::path showcaseAtLevel(const test::ScratchFolder& scratch, int level) {
    const fs::path from = test::repositoryRoot() / "examples" / "showcase";
    const fs::path to = scratch / ("level" + std::to_string(level));
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string text = test::readText(to / "showcase.yaml");
    const std::string op = "  - {type: FloatOperator, name: qualitySetting, value: 2}\n";
    const std::string binding = "  quality: qualitySetting\n";
    const size_t a = text.find(op), b = text.find(binding);
    if (a == std::string::npos || b == std::string::npos) return {};
    text.replace(b, binding.size(), "  quality: qualityUnread\n");
    text.replace(a, op.size(),
                 "  - {type: FloatOperator, name: qualitySetting, value: " + std::to_string(level) +
                     "}\n  - {type: FloatOperator, name: qualityUnread, value: 2}\n");
    test::writeText(to / "showcase.yaml", text);
    return to;
}

// The frame at t after the four frames before it at 30 fps (motion blur
// and the smoothed levels need frames before).
std::vector<uint8_t> frameAt(OfflineRenderer& renderer, double t) {
    std::vector<uint8_t> last;
    for (int64_t i = 0; i <= 4; ++i)
        last = renderer.renderFrame(renderFrameTime(t - 4.0 / 30, i, 30));
    return last;
}

// The mean difference of two RGBA pictures averaged over blocks of b x b
// pixels (in 0..255 of one channel).
double blockDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, int n) {
    double sum = 0;
    int count = 0;
    for (int by = 0; by + n <= h; by += n)
        for (int bx = 0; bx + n <= w; bx += n)
            for (int c = 0; c < 3; ++c) {
                double d = 0;
                for (int y = by; y < by + n; ++y)
                    for (int x = bx; x < bx + n; ++x) {
                        const size_t i = (size_t(y) * w + x) * 4 + c;
                        d += int(a[i]) - int(b[i]);
                    }
                sum += std::abs(d) / (n * n);
                ++count;
            }
    return sum / count;
}

// A frame looked at, and how far its 10 x 10 blocks may differ from the
// default's on average.
struct Moment {
    double time, blockLimit;
};

// One window shape: a name for its scratch folder, its size and the
// frames looked at.
struct Shape {
    const char* name;
    int width, height;
    std::vector<Moment> moments;
};

// Renders the showcase at Poor, Low and Medium in a window of the shape's
// size and checks every Poor and Low frame against the Medium one.
void checkLowLevelsAgainstTheDefault(const Shape& shape) {
    test::pinFonts();
    const int W = shape.width, H = shape.height;
    test::ScratchFolder scratch(std::string("showcase-quality-") + shape.name);
    std::vector<std::vector<uint8_t>> frames[3];
    for (int level : {0, 1, 2}) {
        const fs::path folder = showcaseAtLevel(scratch, level);
        ASSERT_FALSE(folder.empty()) << "the showcase's quality operator or binding moved";
        RenderOptions o;
        o.file = folder.string();
        o.width = W;
        o.height = H;
        OfflineRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.open(o, error)) << error;
        for (const Moment& m : shape.moments)
            frames[level].push_back(frameAt(renderer, m.time));
    }
    for (int level : {0, 1}) {
        for (size_t k = 0; k < shape.moments.size(); ++k) {
            SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(shape.moments[k].time));
            const auto& low = frames[level][k];
            const auto& medium = frames[2][k];
            ASSERT_EQ(low.size(), size_t(W) * H * 4);
            double sum = 0;
            int64_t lit = 0;
            double s1[2] = {0, 0}, s2[2] = {0, 0}; // luminance sums: low, medium
            for (size_t i = 0; i < low.size(); i += 4) {
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(low[i + c]) - int(medium[i + c]));
                if (low[i] + low[i + 1] + low[i + 2] > 90) ++lit;
                const double y[2] = {double(low[i] + low[i + 1] + low[i + 2]),
                                     double(medium[i] + medium[i + 1] + medium[i + 2])};
                for (int v = 0; v < 2; ++v) {
                    s1[v] += y[v];
                    s2[v] += y[v] * y[v];
                }
            }
            const double n = double(W) * H;
            const double mean = sum / (n * 3);
            auto deviation = [&](int v) { return std::sqrt(s2[v] / n - (s1[v] / n) * (s1[v] / n)); };
            EXPECT_GT(mean, 0.0) << "the level changes nothing";
            // The city loses its sharpening and its fine windows most: up
            // to a mean of about 15 of 255 there.
            EXPECT_LT(mean, 20.0) << "the level no longer looks like the default";
            EXPECT_GT(lit, W * H / 50) << "nearly black";
            // A picture of one colour, or one stretched from a few texels,
            // loses the contrast of the default's.
            EXPECT_GT(deviation(0), 0.6 * deviation(1)) << "the picture lost its detail";
            // Softness aside, everything stands where the default has it:
            // the two agree in blocks of 10 x 10 pixels. A title composed
            // for 16:9 on a 4:3 window differs by 8.5 there, the right
            // one by about 1.
            EXPECT_LT(blockDifference(low, medium, W, H, 10), shape.moments[k].blockLimit)
                << "the picture's layout differs from the default's";
        }
    }
}

TEST(ShowcaseQuality, PoorAndLowShowTheDefaultPicturesSofter) {
    // Lantern, tunnel, garden and city; the city, without its sharpening,
    // differs by about 13 in blocks.
    checkLowLevelsAgainstTheDefault({"wide", 320, 180, {{22, 4}, {40, 4}, {70, 4}, {98, 18}}});
}

// At Poor and Low the picture is composed in a small target of the aspect
// ratio and stretched over the window: on a 4:3 window, text composed in a
// target of another shape would stand out.
TEST(ShowcaseQuality, PoorAndLowKeepTheShapeOfA4To3Window) {
    // The title and a caption.
    checkLowLevelsAgainstTheDefault({"four-by-three", 240, 180, {{7, 4}, {70, 4}}});
}

} // namespace
