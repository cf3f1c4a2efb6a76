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
#include "app/OfflineRenderer.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

const fs::path kRepository = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();

Bitmap readPng(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bitmap b;
    const PngDecodeResult r = decodePng(bytes, b);
    EXPECT_TRUE(r.ok && r.accepted) << path << ": " << r.error;
    return b;
}

TEST(PostFxExample, GoldenFrames) {
    constexpr int W = 320, H = 180;
    RenderOptions options;
    options.file = (kRepository / "examples" / "postfx" / "postfx.yaml").string();
    options.width = W;
    options.height = H;
    options.noMusic = true;
    OfflineRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.open(options, error)) << error;
    const bool update = std::getenv("LANTERN_UPDATE_GOLDEN") != nullptr;
    // Circling, swooping in (the strongest motion), shimmering.
    for (double t : {2.0, 6.0, 10.0}) {
        SCOPED_TRACE(t);
        std::vector<uint8_t> pixels;
        for (int back = 2; back >= 0; --back)
            pixels = renderer.renderFrame(static_cast<float>(t - back / 30.0));
        Bitmap frame(W, H);
        ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
        std::copy(pixels.begin(), pixels.end(), frame.bytes());
        const fs::path golden = kRepository / "tests" / "Operators" / "Render" / "golden" /
                                ("postfx-" + std::to_string(int(t)) + ".png");
        if (update) {
            fs::create_directories(golden.parent_path());
            ASSERT_TRUE(writePngFile(frame, golden.string(), error)) << error;
            continue;
        }
        const Bitmap expected = readPng(golden);
        ASSERT_EQ(expected.width(), W);
        ASSERT_EQ(expected.height(), H);
        // Another processor's rasteriser may round a little differently:
        // small differences pass, a changed picture does not.
        int64_t far = 0, total = 0;
        for (size_t i = 0; i < size_t(W) * H * 4; ++i) {
            const int d = std::abs(int(frame.bytes()[i]) - int(expected.bytes()[i]));
            total += d;
            if (d > 6) ++far;
        }
        EXPECT_LE(far, W * H * 4 / 200) << "bytes off by more than 6";
        EXPECT_LT(double(total) / (W * H * 4), 1.0) << "mean difference";
    }
}

} // namespace
} // namespace lantern
