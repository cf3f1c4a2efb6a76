// The driver's arithmetic and rules that need no window: frame times with
// seeks and the end time, sync placement, the progress bar, the command
// line, and the mailbox between the audio thread and the frame loop.

#include <gtest/gtest.h>

#include <thread>

#include "app/AudioMailbox.h"
#include "app/Driver.h"
#include "app/Frame.h"
#include "app/PlayCommand.h"
#include "platform/AudioStream.h"

namespace lantern {
namespace {

TEST(FrameTime, SeeksClockAndEnd) {
    struct Case {
        double position;
        int32_t seek;
        double clock;
        float t;
        bool seeks;
        bool end;
    } cases[] = {
        {10.5, 0, 99.0, 10.5f, false, false},
        {10.5, 2, 99.0, 12.5f, true, false}, // two Right presses between frames
        {10.5, -1, 99.0, 9.5f, true, false},
        {0.5, -1, 7.25, 7.25f, true, false},      // to 0 or below: the clock stands in
        {0.0, 0, 3.0, 3.0f, false, false},        // no position yet: the clock
        {231.0, 0, 1.0, 231.0f, false, false},    // exactly the end time is drawn
        {231.001, 0, 1.0, 231.001f, false, true}, // the first time past it ends
        {230.5, 1, 1.0, 231.5f, true, true},
    };
    for (const Case& c : cases) {
        FrameTime f = frameTime(c.position, c.seek, c.clock);
        EXPECT_EQ(f.t, c.t) << c.position << " " << c.seek;
        EXPECT_EQ(f.seek, c.seeks);
        EXPECT_EQ(f.end, c.end) << c.position << " " << c.seek;
    }
    // The stream moves to the byte position of the new time; below 0 to 0.
    EXPECT_EQ(frameTime(10.5, 2, 0).seekBytes, AudioStream::seconds2Bytes(12.5));
    EXPECT_EQ(frameTime(0.5, -3, 0).seekBytes, 0u);
}

TEST(SampleSyncs, OnePerTwentyMillisecondsOnWholeSteps) {
    auto lengthOf = [](uint64_t frames) { return frames * AudioStream::kBytesPerFrame; };
    EXPECT_EQ(sampleSyncPositions(lengthOf(110250)).size(), 125u); // 2.5 s
    EXPECT_EQ(sampleSyncPositions(lengthOf(110691)).size(), 126u); // 2.51 s
    EXPECT_TRUE(sampleSyncPositions(0).empty());

    // The step is 0.02 as a float, widened: 881 whole frames.
    const uint64_t step = AudioStream::seconds2Bytes(double(0.02f));
    EXPECT_EQ(step, 881u * 8);
    auto syncs = sampleSyncPositions(lengthOf(44100 * 60));
    ASSERT_EQ(syncs.size(), 3000u);
    EXPECT_EQ(syncs.front(), step);
    size_t skips = 0;
    for (size_t i = 0; i < syncs.size(); ++i) {
        EXPECT_EQ(syncs[i] % step, 0u);
        if (i > 0) {
            EXPECT_TRUE(syncs[i] - syncs[i - 1] == step || syncs[i] - syncs[i - 1] == 2 * step) << i;
            skips += syncs[i] - syncs[i - 1] == 2 * step;
        }
    }
    // 20 ms of music (882 frames) is a little more than the 881-frame
    // step, so about once in 881 syncs a multiple is passed over.
    EXPECT_EQ(skips, 3u);
}

TEST(ProgressBar, GrowsFromTheLeftAndFadesAtTheEnd) {
    struct Case {
        float p, right, grey;
    } cases[] = {
        {0.0f, -0.8f, 1.0f}, {0.5f, 0.0f, 1.0f},  {0.79f, 0.464f, 1.0f},
        {0.8f, 0.48f, 1.0f}, {0.9f, 0.64f, 0.5f}, {1.0f, 0.8f, 0.0f},
    };
    for (const Case& c : cases) {
        ProgressBar bar = progressBarGeometry(c.p);
        EXPECT_EQ(bar.left, -0.8f);
        EXPECT_EQ(bar.top, 0.05f);
        EXPECT_EQ(bar.bottom, -0.05f);
        EXPECT_NEAR(bar.right, c.right, 1e-6) << c.p;
        EXPECT_NEAR(bar.grey, c.grey, 1e-6) << c.p;
    }
}

TEST(PlayArguments, OptionsReplaceTheDialog) {
    PlayOptions o;
    bool help;
    std::string error;
    ASSERT_TRUE(parsePlayArguments({"demo"}, o, help, error));
    EXPECT_TRUE(o.showDialog); // a file alone still asks
    EXPECT_EQ(o.dataPath, "demo");

    o = PlayOptions();
    ASSERT_TRUE(parsePlayArguments({"x/data.bin", "--size", "1280x720", "--aspect", "16:9", "--quality", "4",
                                    "--samples", "0", "--start", "12.5", "--music", "m.mp3"},
                                   o, help, error))
        << error;
    EXPECT_FALSE(o.showDialog);
    EXPECT_EQ(o.settings.width, 1280);
    EXPECT_EQ(o.settings.height, 720);
    EXPECT_EQ(o.settings.aspectRatio, 16.0f / 9.0f);
    EXPECT_EQ(o.settings.quality, 4);
    EXPECT_EQ(o.settings.samples, 0);
    EXPECT_FALSE(o.settings.fullScreen);
    EXPECT_TRUE(o.settings.msLinear);
    EXPECT_EQ(o.startSeconds, 12.5);
    EXPECT_FALSE(o.warmUpStart);
    EXPECT_EQ(o.musicPath, "m.mp3");

    // --seek starts there too, after stepping the frames before it.
    o = PlayOptions();
    ASSERT_TRUE(parsePlayArguments({"demo", "--seek", "60"}, o, help, error)) << error;
    EXPECT_EQ(o.startSeconds, 60);
    EXPECT_TRUE(o.warmUpStart);

    o = PlayOptions();
    ASSERT_TRUE(parsePlayArguments({"--no-dialog", "--fullscreen", "--no-music"}, o, help, error));
    EXPECT_FALSE(o.showDialog);
    EXPECT_TRUE(o.settings.fullScreen);
    EXPECT_TRUE(o.noMusic);
    EXPECT_EQ(o.settings.samples, 2); // the dialog's defaults otherwise
    EXPECT_EQ(o.settings.width, 1024);
}

TEST(PlayArguments, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {"--size", "1280"},   {"--size", "0x10"}, {"--size"},           {"--quality", "5"},
        {"--quality", "two"}, {"--samples", "3"}, {"--aspect", "16:0"}, {"--aspect", "-1"},
        {"--start", "-2"},    {"--start", "nan"}, {"--bogus"},          {"a", "b"},
        {"--seek", "-1"},     {"--seek"},
    };
    for (const auto& args : bad) {
        PlayOptions o;
        bool help;
        std::string error;
        EXPECT_FALSE(parsePlayArguments(args, o, help, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(AudioMailbox, TheNewestWindowWinsAndIsTakenOnce) {
    AudioMailbox box;
    std::vector<float> out;
    uint64_t position = 0;
    EXPECT_FALSE(box.take(out, position));
    const float a[] = {1, 2, 3, 4}, b[] = {5, 6, 7, 8};
    box.post(100, a);
    box.post(200, b);
    ASSERT_TRUE(box.take(out, position));
    EXPECT_EQ(position, 200u);
    EXPECT_EQ(out, std::vector<float>(std::begin(b), std::end(b)));
    EXPECT_FALSE(box.take(out, position));
    EXPECT_EQ(box.postCount(), 2u);
}

TEST(AudioMailbox, PostsFromAnotherThreadArriveWhole) {
    AudioMailbox box;
    std::thread producer([&] {
        std::vector<float> w(1024);
        for (int k = 1; k <= 2000; ++k) {
            std::fill(w.begin(), w.end(), float(k));
            box.post(uint64_t(k), w);
        }
    });
    std::vector<float> out;
    uint64_t position = 0;
    int taken = 0;
    for (;;) {
        bool allPosted = box.postCount() == 2000;
        if (box.take(out, position)) {
            ++taken;
            // Every element of one window comes from the same post.
            for (float v : out)
                ASSERT_EQ(v, float(position));
        } else if (allPosted) {
            break;
        }
    }
    producer.join();
    EXPECT_GT(taken, 0);
}

} // namespace
} // namespace lantern
