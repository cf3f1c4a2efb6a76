// Golden frames of the post-processing example (examples/postfx): the nine
// effects chained over a small 3D scene, drawn by `lantern render`'s
// renderer at 320 x 180. Each frame follows two earlier ones, so the motion
// blur sees a moving camera.
//
// The golden frames are regenerated with LANTERN_UPDATE_GOLDEN=1 (then
// look at them before committing).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Bitmap/PngCodec.h"
#include "TestKit.h"
#include "app/OfflineRenderer.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

TEST(PostFxExample, GoldenFrames) {
    constexpr int W = 320, H = 180;
    RenderOptions options;
    options.file = (test::repositoryRoot() / "examples" / "postfx" / "postfx.yaml").string();
    options.width = W;
    options.height = H;
    options.noMusic = true;
    OfflineRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.open(options, error)) << error;
    // Circling, swooping in (the strongest motion), shimmering.
    for (double t : {2.0, 6.0, 10.0}) {
        SCOPED_TRACE(t);
        std::vector<uint8_t> pixels;
        for (int back = 2; back >= 0; --back)
            pixels = renderer.renderFrame(static_cast<float>(t - back / 30.0));
        Bitmap frame(W, H);
        ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
        std::copy(pixels.begin(), pixels.end(), frame.bytes());
        const fs::path golden = test::repositoryRoot() / "tests" / "Operators" / "Render" / "golden" /
                                ("postfx-" + std::to_string(int(t)) + ".png");
        EXPECT_TRUE(test::matchesGolden(frame, golden, {.far = 6, .farBytes = W * H * 4 / 200, .mean = 1.0}));
    }
}

} // namespace
} // namespace lantern
