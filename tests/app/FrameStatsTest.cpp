// The frame-time figures of --stats: median, nearest-rank percentile and
// maximum, the lines printed, and the option on both commands; the load
// phases and the pacing of loading frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestKit.h"
#include "app/FrameStats.h"
#include "app/PlayCommand.h"
#include "app/RenderArguments.h"
#include "app/SceneInput.h"

namespace lantern {
namespace {

FrameStats statsOf(const std::vector<double>& times) {
    FrameStats s;
    for (double t : times)
        s.add(t);
    return s;
}

TEST(FrameStats, FiguresOfSmallSets) {
    struct Case {
        std::vector<double> times;
        double median, p95, max;
    } cases[] = {
        {{}, 0, 0, 0},
        {{0.02}, 0.02, 0.02, 0.02},
        // Even count: the mean of the middle two; order of arrival does not matter.
        {{0.04, 0.01, 0.03, 0.02}, 0.025, 0.04, 0.04},
        {{0.03, 0.01, 0.02}, 0.02, 0.03, 0.03},
    };
    for (const Case& c : cases) {
        FrameStats s = statsOf(c.times);
        EXPECT_EQ(s.count(), c.times.size());
        EXPECT_DOUBLE_EQ(s.median(), c.median);
        EXPECT_DOUBLE_EQ(s.percentile(95), c.p95);
        EXPECT_DOUBLE_EQ(s.max(), c.max);
    }
}

TEST(FrameStats, NearestRankPercentile) {
    // 1..100 ms: the 95th percentile is the 95th value, not an interpolation;
    // one slow frame in a hundred does not reach it, six do.
    std::vector<double> times;
    for (int i = 1; i <= 100; ++i)
        times.push_back(i * 1e-3);
    FrameStats s = statsOf(times);
    EXPECT_DOUBLE_EQ(s.percentile(95), 0.095);
    EXPECT_DOUBLE_EQ(s.percentile(100), 0.1);
    EXPECT_DOUBLE_EQ(s.percentile(0), 0.001);
    EXPECT_DOUBLE_EQ(s.median(), 0.0505);

    std::vector<double> spikes(94, 0.010);
    spikes.resize(100, 0.200);
    EXPECT_DOUBLE_EQ(statsOf(spikes).percentile(95), 0.200);
    spikes.assign(95, 0.010);
    spikes.resize(100, 0.200);
    EXPECT_DOUBLE_EQ(statsOf(spikes).percentile(95), 0.010);
}

TEST(FrameStats, PrintedLines) {
    LoadTimes load;
    load.read = 0.1;
    load.phases.inflate = 0.01;
    load.phases.build = 0.2;
    load.phases.precompute = 1.5;
    load.phases.progressFrames = 0.3;
    load.phases.progressFrameCount = 12;
    EXPECT_DOUBLE_EQ(load.total(), 1.81);
    const std::string text = formatStats(statsOf({0.030, 0.020, 0.050}), load);
    EXPECT_EQ(text, "lantern: load 1.810 s: read 0.100 s, inflate 0.010 s, build 0.200 s, precompute 1.500 s "
                    "(12 loading frames drawn in 0.300 s)\n"
                    "lantern: 3 frames: median 30.00 ms, 95th percentile 50.00 ms, max 50.00 ms\n");
}

TEST(FrameStats, OptionOnPlayAndRender) {
    PlayOptions play;
    bool help = false;
    std::string error;
    ASSERT_TRUE(parsePlayArguments({"demo", "--stats"}, play, help, error)) << error;
    EXPECT_TRUE(play.stats);
    EXPECT_FALSE(play.showDialog); // an option like the others: no dialog
    PlayOptions plain;
    ASSERT_TRUE(parsePlayArguments({"demo"}, plain, help, error));
    EXPECT_FALSE(plain.stats);

    RenderOptions render;
    ASSERT_TRUE(parseRenderArguments({"demo", "--out", "x.mp4", "--stats"}, render, help, error)) << error;
    EXPECT_TRUE(render.stats);
}

} // namespace
} // namespace lantern

namespace lantern {
namespace {

// A scene of many roots, so the loader has many progress steps.
std::string manyRootsScene(const std::filesystem::path& dir) {
    std::ofstream out(dir / "roots.yaml");
    out << "operators:\n";
    for (int i = 0; i < 40; ++i)
        out << "  - {type: FloatOperator, value: " << i << "}\n";
    return (dir / "roots.yaml").string();
}

TEST(LoadPhases, MeasuredAndProgressFramesPaced) {
    const std::filesystem::path dir = test::sharedScratchFolder("load-phases");
    SceneInput input = readSceneInput(manyRootsScene(dir));

    struct Case {
        double interval;
        bool everyStep;
    } cases[] = {{0, true}, {1e9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        LoadPhaseTimes phases;
        std::vector<float> drawn;
        LoadOptions options;
        options.phases = &phases;
        options.progressInterval = c.interval;
        options.progress = [&](float p, Operator*) { drawn.push_back(p); };
        loadDemo(input.compressed, options);
        EXPECT_EQ(phases.progressFrameCount, int32_t(drawn.size()));
        EXPECT_GE(phases.build, 0);
        EXPECT_GE(phases.precompute, 0);
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.back(), 1.0f); // the last frame is always drawn
        if (c.everyStep)
            EXPECT_GT(drawn.size(), 40u); // one step per root at least
        else
            EXPECT_EQ(drawn.size(), 2u); // the first and the last
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace lantern
