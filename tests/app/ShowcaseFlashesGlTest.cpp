// The showcase is safe to watch: drawn at 60 fps over its whole length, no
// one-second period holds more than three general or red flashes.
//
// The frames are 160 x 90 at quality 0 (the demo's own targets 320 x 180):
// the rules are about shares of the picture, and this way the whole length
// costs a few minutes of two cores, split into three tests that ctest runs
// side by side. The small targets are the stricter case here: the city
// before its glow was softened showed 31 flashes in 48 s at quality 0
// (up to 3 in one second) and 8 at the default quality 2. Under the
// sanitizers, where every frame costs several times as much and the flash
// figures are those of the plain build, only some seconds of the city
// (where the picture follows the kick most) are checked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/FlashAnalysis.h"
#include "app/OfflineRenderer.h"

#if defined(__SANITIZE_ADDRESS__)
#define LANTERN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LANTERN_SANITIZED 1
#endif
#endif

using namespace lantern;

namespace {

namespace fs = std::filesystem;

fs::path showcaseFolder() {
    const char* dir = std::getenv("LANTERN_TEST_DATA");
    return (dir ? fs::path(dir) : fs::path("../data")) / ".." / ".." / "examples" / "showcase";
}

// A span of the demo; spans overlap by a second, so that every one-second
// period lies whole in one of them. Three of them run as three tests, side
// by side under `ctest -j`.
struct Span {
    double from, to; // to 0: the end of the music
};

class ShowcaseFlashes : public testing::TestWithParam<Span> {};

std::string spanName(const testing::TestParamInfo<Span>& info) {
    return "From" + std::to_string(int(info.param.from)) + "s";
}

TEST_P(ShowcaseFlashes, NoSecondHasMoreThanThreeFlashes) {
    constexpr double kFps = 60;
    RenderOptions options;
    options.file = showcaseFolder().string();
    options.width = 160;
    options.height = 90;
    options.quality = 0;
    OfflineRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.open(options, error)) << error;
    ASSERT_TRUE(renderer.hasMusic());
    const double from = GetParam().from;
    const double to = GetParam().to > 0 ? GetParam().to : renderer.defaultEnd();
    ASSERT_GT(to, from + 1);
    const int64_t first = renderFirstFrame(from, kFps);
    if (first > 0) renderer.warmUp(first, kFps);
    const int64_t frames = renderFrameCount(from, to, kFps);
    FlashAnalyzer analyzer(options.width, options.height, kFps, double(first) / kFps);
    for (int64_t i = 0; i < frames; ++i)
        analyzer.addFrame(renderer.renderFrame(renderFrameTime(from, i, kFps)).data());

    const auto failing = analyzer.failingSeconds();
    EXPECT_TRUE(failing.empty()) << formatFlashTable(analyzer, failing, from, to);
}

#if LANTERN_SANITIZED
INSTANTIATE_TEST_SUITE_P(City, ShowcaseFlashes, testing::Values(Span{92, 100}), spanName);
#else
INSTANTIATE_TEST_SUITE_P(WholeLength, ShowcaseFlashes,
                         testing::Values(Span{0, 51}, Span{50, 101}, Span{100, 0}), spanName);
#endif

} // namespace
