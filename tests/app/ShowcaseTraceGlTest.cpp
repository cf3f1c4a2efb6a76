// The GL work of the showcase, counted frame by frame with the render
// trace: a few frames of every part, each of which must draw no pass that
// repeats the result its target already got in that frame and upload no
// texture with the bytes it already holds. The counts per part are printed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Operators/Render/RenderTrace.h"
#include "app/OfflineRenderer.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

fs::path testData() {
    const char* dir = std::getenv("LANTERN_TEST_DATA");
    return dir ? fs::path(dir) : fs::path("../data");
}

struct Part {
    const char* name;
    double time;
};

} // namespace

TEST(ShowcaseTrace, NoPartRepeatsAPassOrUploadsAnUnchangedTexture) {
    RenderOptions o;
    o.file = (testData() / ".." / ".." / "examples" / "showcase").string();
    o.width = 320;
    o.height = 180;
    OfflineRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.open(o, error)) << error;

    const Part parts[] = {{"lantern", 10}, {"tunnel", 40}, {"garden", 70}, {"city", 100}, {"credits", 135}};
    renderTrace().enable(true);
    for (const Part& part : parts) {
        RenderTraceFrame total;
        int maxPassesOfOne = 0;
        constexpr int kFrames = 4;
        for (int i = 0; i < kFrames; ++i) {
            renderTrace().beginFrame();
            renderer.renderFrame(float(part.time + i / 30.0));
            const RenderTraceFrame& f = renderTrace().frame();
            // The first frame of a part may upload what a part before had
            // left, so only repeats within a frame and unchanged uploads
            // after the first count.
            EXPECT_EQ(f.repeatedPasses, 0) << part.name << " frame " << i;
            if (i > 0) {
                EXPECT_EQ(f.unchangedUploads, 0) << part.name << " frame " << i;
            }
            total.passes += f.passes;
            total.clears += f.clears;
            total.uploads += f.uploads;
            total.fullTargetDraws += f.fullTargetDraws;
            for (const auto& [op, n] : f.passesBy)
                maxPassesOfOne = std::max(maxPassesOfOne, n);
        }
        // Every part post-processes its 3D picture: a count of 0 would
        // mean the trace saw nothing.
        EXPECT_GT(total.passes, 0) << part.name;
        std::printf("%-8s per frame: %.1f passes (at most %d of one operator), %.1f clears, %.1f uploads, "
                    "%.1f full-target draws\n",
                    part.name, total.passes / double(kFrames), maxPassesOfOne, total.clears / double(kFrames),
                    total.uploads / double(kFrames), total.fullTargetDraws / double(kFrames));
    }
    renderTrace().enable(false);
}
