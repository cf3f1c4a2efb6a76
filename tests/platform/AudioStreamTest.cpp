// The soundtrack stream: decoding real mp3 files made with sox and lame,
// byte positions and their conversions, and playing with syncs on SDL's
// dummy driver (this machine has no sound card, and a test must never
// depend on one).

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "TestKit.h"
#include "platform/AudioStream.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

// A sine tone as an mp3: sox writes a wav, lame encodes it.
fs::path makeMp3(const std::string& name, double seconds, int rate, int channels, double frequency) {
    fs::path dir = test::sharedScratchFolder("audio");
    fs::path wav = dir / (name + ".wav"), mp3 = dir / (name + ".mp3");
    std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" +
                      wav.string() + "' synth " + std::to_string(seconds) + " sine " +
                      std::to_string(frequency) + " vol 0.5 && lame --quiet -b 192 '" + wav.string() + "' '" +
                      mp3.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return mp3;
}

// Zero crossings upward per second of the left channel.
double toneFrequency(const std::vector<float>& s, size_t fromFrame, size_t frames) {
    int crossings = 0;
    for (size_t i = fromFrame + 1; i < fromFrame + frames; ++i)
        crossings += s[2 * (i - 1)] < 0 && s[2 * i] >= 0;
    return crossings * double(AudioStream::kRate) / double(frames);
}

class AudioStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { SDL_setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { SDL_Quit(); }
    static void TearDownTestSuite() { fs::remove_all(test::sharedScratchFolder("audio")); }
};

TEST_F(AudioStreamTest, DecodesAnMp3ToStereoFloatsAt44100) {
    AudioStream stream;
    ASSERT_TRUE(stream.openFile(makeMp3("tone", 2.0, 44100, 2, 441.0).string())) << stream.error;
    // Encoder delay and padding are trimmed: the length is the tone's.
    EXPECT_NEAR(AudioStream::bytes2Seconds(stream.lengthBytes()), 2.0, 0.002);
    const auto& s = stream.samples();
    EXPECT_NEAR(toneFrequency(s, 22050, 44100), 441.0, 2.0);
    float peak = 0;
    for (size_t i = 44100; i < 88200; ++i)
        peak = std::max(peak, std::fabs(s[i]));
    EXPECT_NEAR(peak, 0.5f, 0.03f);
    EXPECT_NEAR(s[2 * 30000], s[2 * 30000 + 1], 1e-3); // the same tone on both channels
}

TEST_F(AudioStreamTest, OtherRatesAndMonoAreConverted) {
    AudioStream stream;
    ASSERT_TRUE(stream.openFile(makeMp3("mono48", 1.0, 48000, 1, 600.0).string())) << stream.error;
    EXPECT_NEAR(AudioStream::bytes2Seconds(stream.lengthBytes()), 1.0, 0.003);
    EXPECT_NEAR(toneFrequency(stream.samples(), 4410, 22050), 600.0, 3.0);
    EXPECT_EQ(stream.samples()[2 * 9000], stream.samples()[2 * 9000 + 1]);
}

TEST_F(AudioStreamTest, MissingOrUndecodableFilesAreErrors) {
    AudioStream stream;
    EXPECT_FALSE(stream.openFile((test::sharedScratchFolder("audio") / "absent.mp3").string()));
    EXPECT_FALSE(stream.error.empty());
    fs::path junk = test::sharedScratchFolder("audio") / "junk.mp3";
    std::ofstream(junk) << "this is no music at all, just words";
    EXPECT_FALSE(stream.openFile(junk.string()));
    EXPECT_FALSE(stream.error.empty());
    EXPECT_EQ(stream.lengthBytes(), 0u);
    EXPECT_FALSE(stream.play());
}

TEST_F(AudioStreamTest, PositionConversions) {
    EXPECT_EQ(AudioStream::seconds2Bytes(1.0), 44100u * 8);
    EXPECT_EQ(AudioStream::seconds2Bytes(-3.0), 0u);
    EXPECT_EQ(AudioStream::seconds2Bytes(2.5), 110250u * 8);
    EXPECT_EQ(AudioStream::bytes2Seconds(110250u * 8), 2.5);
    EXPECT_EQ(AudioStream::bytes2Seconds(7), 0.0); // less than a frame
}

TEST_F(AudioStreamTest, CopiesWholeFramesAndFewerAtTheEnd) {
    AudioStream stream;
    std::vector<float> s(2000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(i);
    ASSERT_TRUE(stream.openSamples(s));
    float out[8] = {};
    EXPECT_EQ(stream.copyFrames(10 * 8, out, 4), 32u);
    EXPECT_EQ(out[0], 20.0f);
    EXPECT_EQ(out[7], 27.0f);
    EXPECT_EQ(stream.copyFrames(998 * 8, out, 4), 16u); // two frames left
    EXPECT_EQ(stream.copyFrames(1000 * 8, out, 4), 0u);
}

struct SyncLog {
    std::mutex mutex;
    std::vector<uint64_t> positions;
    static void record(uint64_t position, void* user) {
        auto* self = static_cast<SyncLog*>(user);
        std::lock_guard lock(self->mutex);
        self->positions.push_back(position);
    }
};

bool waitUntil(const std::function<bool()>& done, double seconds) {
    Uint64 end = SDL_GetPerformanceCounter() + Uint64(seconds * SDL_GetPerformanceFrequency());
    while (!done()) {
        if (SDL_GetPerformanceCounter() > end) return false;
        SDL_Delay(2);
    }
    return true;
}

TEST_F(AudioStreamTest, PlaysInRealTimeAndFiresSyncsInOrder) {
    AudioStream stream;
    ASSERT_TRUE(stream.openSamples(std::vector<float>(2 * 22050, 0.25f))); // 0.5 s
    SyncLog log;
    auto syncs = sampleSyncPositions(stream.lengthBytes());
    ASSERT_EQ(syncs.size(), 25u);
    // Placed out of order on purpose: they fire by position.
    for (size_t i = syncs.size(); i-- > 0;)
        stream.setSync(syncs[i], &SyncLog::record, &log);

    Uint64 start = SDL_GetPerformanceCounter();
    ASSERT_TRUE(stream.play()) << stream.error;
    EXPECT_EQ(stream.driverName(), "dummy");
    EXPECT_TRUE(stream.isActive());
    uint64_t last = 0;
    bool monotonic = true;
    ASSERT_TRUE(waitUntil(
        [&] {
            uint64_t p = stream.positionBytes();
            monotonic = monotonic && p >= last;
            last = p;
            return !stream.isActive();
        },
        5.0));
    double elapsed = double(SDL_GetPerformanceCounter() - start) / SDL_GetPerformanceFrequency();
    EXPECT_TRUE(monotonic);
    // The dummy driver plays in real time: half a second of music cannot
    // be over sooner.
    EXPECT_GE(elapsed, 0.45);
    std::lock_guard lock(log.mutex);
    std::vector<uint64_t> reached;
    for (uint64_t p : syncs)
        if (p <= stream.lengthBytes()) reached.push_back(p);
    EXPECT_EQ(log.positions, reached);
}

TEST_F(AudioStreamTest, SeekMovesThePositionAndRefiresSyncsBehindIt) {
    AudioStream stream;
    ASSERT_TRUE(stream.openSamples(std::vector<float>(2 * 44100 * 3, 0.0f))); // 3 s
    SyncLog log;
    const uint64_t early = AudioStream::seconds2Bytes(0.1), late = AudioStream::seconds2Bytes(2.0);
    stream.setSync(early, &SyncLog::record, &log);
    stream.setSync(late, &SyncLog::record, &log);
    stream.setPosition(AudioStream::seconds2Bytes(1.9));
    ASSERT_TRUE(stream.play());
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard l(log.mutex);
            return !log.positions.empty();
        },
        3.0));
    {
        std::lock_guard l(log.mutex);
        EXPECT_EQ(log.positions, std::vector<uint64_t>{late}); // the early one was skipped
    }
    // Syncs fire as the chunk that reaches them goes to the device, a few
    // milliseconds before the position passes them.
    EXPECT_TRUE(waitUntil([&] { return stream.positionBytes() >= late; }, 1.0));
    stream.setPosition(0); // back: the early sync is reached again
    EXPECT_LT(stream.positionBytes(), early);
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard l(log.mutex);
            return log.positions.size() == 2;
        },
        3.0));
    {
        std::lock_guard l(log.mutex);
        EXPECT_EQ(log.positions.back(), early);
    }
    // A seek past the end fails and leaves the music where it was.
    const uint64_t before = stream.positionBytes();
    EXPECT_FALSE(stream.setPosition(stream.lengthBytes() + 800));
    EXPECT_TRUE(stream.isActive());
    EXPECT_GE(stream.positionBytes(), before);
    EXPECT_LT(stream.positionBytes(), stream.lengthBytes());
    stream.stop();
}

TEST(AudioStreamDevice, FallsBackToTheDummyDriverWithoutASoundCard) {
    // Whatever SDL picks first; on a machine without sound it cannot open a
    // device and the stream must still play on the dummy driver.
    ::unsetenv("SDL_AUDIODRIVER");
    AudioStream stream;
    ASSERT_TRUE(stream.openSamples(std::vector<float>(2 * 4410, 0.0f)));
    ::testing::internal::CaptureStderr();
    const bool played = stream.play();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(played) << stream.error;
    EXPECT_FALSE(stream.driverName().empty());
    // A fallback says why, once, through the caller; the audio libraries
    // tried on the way print nothing of their own.
    if (stream.driverName() == "dummy") {
        EXPECT_FALSE(stream.silentReason().empty());
        EXPECT_EQ(printed, "");
    } else {
        EXPECT_EQ(stream.silentReason(), "");
    }
    EXPECT_TRUE(waitUntil([&] { return stream.positionBytes() > 0; }, 3.0));
    stream.free();
    SDL_Quit();
}

} // namespace
} // namespace lantern
