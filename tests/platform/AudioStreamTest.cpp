// The soundtrack stream: decoding real files made with sox, lame and ffmpeg,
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
#include <functional>
#include <iterator>
#include <mutex>

#include "platform/AudioStream.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

fs::path tempDir() {
    fs::path dir = fs::temp_directory_path() / ("lantern-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A sine tone as an mp3: sox writes a wav, lame encodes it.
fs::path makeMp3(const std::string& name, double seconds, int rate, int channels, double frequency) {
    fs::path dir = tempDir();
    fs::path wav = dir / (name + ".wav"), mp3 = dir / (name + ".mp3");
    std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" +
                      wav.string() + "' synth " + std::to_string(seconds) + " sine " +
                      std::to_string(frequency) + " vol 0.5 && lame --quiet -b 192 '" + wav.string() + "' '" +
                      mp3.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return mp3;
}

// Upward crossings per second of the left channel, counted with some
// hysteresis so that coding noise near zero adds none.
double toneFrequency(const std::vector<float>& s, size_t fromFrame, size_t frames) {
    int crossings = 0;
    bool low = false;
    for (size_t i = fromFrame; i < fromFrame + frames && 2 * i < s.size(); ++i) {
        if (s[2 * i] < -0.1f) low = true;
        if (low && s[2 * i] > 0.1f) ++crossings, low = false;
    }
    return crossings * double(AudioStream::kRate) / double(frames);
}

class AudioStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { SDL_setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { SDL_Quit(); }
    static void TearDownTestSuite() { fs::remove_all(tempDir()); }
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

// Runs a shell command that makes a test file; false (and the command in
// the failure) when it fails.
bool run(const std::string& cmd) {
    const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(status, 0) << cmd;
    return status == 0;
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The frames of the longest run of silence (both channels below 1e-4).
size_t longestSilence(const std::vector<float>& s) {
    size_t best = 0, run = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        run = std::fabs(s[i]) < 1e-4f && std::fabs(s[i + 1]) < 1e-4f ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

std::string toneWav(const fs::path& dir, const std::string& name, int rate, int channels, double seconds,
                    double frequency = 441.0) {
    const fs::path wav = dir / (name + ".wav");
    run("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" +
        wav.string() + "' synth " + std::to_string(seconds) + " sine " + std::to_string(frequency) +
        " vol 0.5");
    return wav.string();
}

bool lameTone(const fs::path& dir, const fs::path& out, int rate, int channels, const std::string& options,
              double frequency = 441.0, double seconds = 1.0) {
    const std::string wav = toneWav(dir, out.stem().string(), rate, channels, seconds, frequency);
    return run("lame --quiet " + options + " '" + wav + "' '" + out.string() + "'");
}

// A 2 s tone at 192 kb/s (627 bytes a frame), damaged by `change`.
bool damagedTone(const fs::path& dir, const fs::path& out, const std::function<void(std::string&)>& change) {
    if (!lameTone(dir, out, 44100, 2, "-b 192", 441.0, 2.0)) return false;
    std::string bytes = readBytes(out);
    change(bytes);
    writeBytes(out, bytes);
    return true;
}

// Files as people have them, made here by lame, sox and ffmpeg: every one
// decodes to 44.1 kHz stereo with the tone where it was, and what had to
// be skipped is said in one warning line that names the file.
struct SoundFile {
    std::string name;
    // Makes the file `out`; tones of 1 s at 441 Hz unless said.
    std::function<bool(const fs::path& dir, const fs::path& out)> make;
    double seconds;      // the decoded length
    double tolerance;    // of the length
    const char* warning; // a piece of the warning line; null: stderr stays empty
    // MPEG frames of silence allowed inside (0: not checked): those the
    // damage touches and the one after, whose bit reservoir lay in them.
    size_t maxSilentFrames = 0;
};

std::vector<SoundFile> soundFiles() {
    std::vector<SoundFile> files;
    for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000})
        files.push_back({"rate" + std::to_string(rate),
                         [rate](const fs::path& d, const fs::path& o) { return lameTone(d, o, rate, 2, ""); },
                         1.0, 0.003, nullptr});
    files.push_back(
        {"mono22050",
         [](const fs::path& d, const fs::path& o) { return lameTone(d, o, 22050, 1, "-m m -b 64"); }, 1.0,
         0.003, nullptr});
    files.push_back({"vbrXing",
                     [](const fs::path& d, const fs::path& o) { return lameTone(d, o, 44100, 2, "-V 2"); },
                     1.0, 0.003, nullptr});
    files.push_back({"id3v2Cover",
                     [](const fs::path& d, const fs::path& o) {
                         const fs::path cover = d / "cover.png", plain = d / "id3plain.mp3";
                         return run("ffmpeg -y -v error -f lavfi -i color=c=red:s=300x300 -frames:v 1 '" +
                                    cover.string() + "'") &&
                                lameTone(d, plain, 44100, 2, "--tt Tone --ta Lantern") &&
                                run("ffmpeg -y -v error -i '" + plain.string() + "' -i '" + cover.string() +
                                    "' -map 0 -map 1 -c copy -id3v2_version 3 -metadata:s:v title=Cover '" +
                                    o.string() + "'");
                     },
                     1.0, 0.003, nullptr});
    // Two files joined with cat: 1 s at 44.1 kHz, then 1 s at 48 kHz and
    // 600 Hz. The second one's encoder delay and Info frame stay in.
    files.push_back({"joined",
                     [](const fs::path& d, const fs::path& o) {
                         const fs::path a = d / "joinA.mp3", b = d / "joinB.mp3";
                         if (!lameTone(d, a, 44100, 2, "-b 128") ||
                             !lameTone(d, b, 48000, 2, "-b 128", 600.0))
                             return false;
                         writeBytes(o, readBytes(a) + readBytes(b));
                         return true;
                     },
                     2.06, 0.05, nullptr});
    // Three joined: 44.1 kHz stereo, 22.05 kHz mono at 600 Hz, 8 kHz
    // stereo at 300 Hz (the MPEG version changes too). The later ones keep
    // their encoder delay, padding and Info frame: 0.3 s in all.
    files.push_back({"joinedRates",
                     [](const fs::path& d, const fs::path& o) {
                         const fs::path a = d / "ratesA.mp3", b = d / "ratesB.mp3", c = d / "ratesC.mp3";
                         if (!lameTone(d, a, 44100, 2, "-b 128") ||
                             !lameTone(d, b, 22050, 1, "-m m -b 64", 600.0) ||
                             !lameTone(d, c, 8000, 2, "-b 32", 300.0))
                             return false;
                         writeBytes(o, readBytes(a) + readBytes(b) + readBytes(c));
                         return true;
                     },
                     3.3, 0.1, nullptr});
    // Damage at a few places in a frame (627 bytes): 3000 bytes overwritten
    // with noise touch 5 or 6 frames; 5000 zeros (8 frames' worth) inserted
    // inside a frame damage that one too. The frame after either may lose
    // the bits it refers back to.
    for (size_t shift : {0, 97, 233, 389, 571}) {
        const std::string at = std::to_string(shift);
        files.push_back({"damagedMiddle" + at,
                         [shift](const fs::path& d, const fs::path& o) {
                             return damagedTone(d, o, [shift](std::string& b) {
                                 const size_t from = b.size() / 2 + shift;
                                 for (size_t i = from; i < from + 3000; ++i)
                                     b[i] = char((i * 7919) >> 3);
                             });
                         },
                         2.0, 0.03, "bytes that are not MPEG audio at 0:01.", 7});
        files.push_back({"zerosInside" + at,
                         [shift](const fs::path& d, const fs::path& o) {
                             return damagedTone(d, o, [shift](std::string& b) {
                                 b.insert(b.size() / 2 + shift, 5000, '\0');
                             });
                         },
                         2.19, 0.03, "skipped 5000 bytes that are not MPEG audio at 0:01.", 10});
    }
    // Junk before the first frame (no ID3 tag to say how long).
    files.push_back({"junkBefore",
                     [](const fs::path& d, const fs::path& o) {
                         return damagedTone(d, o, [](std::string& b) { b.insert(0, 700, '\x55'); });
                     },
                     2.0, 0.003, "skipped 700 bytes that are not MPEG audio at 0:00.0;", 0});
    // Padding after the last frame.
    files.push_back({"zerosAfter",
                     [](const fs::path& d, const fs::path& o) {
                         return damagedTone(d, o, [](std::string& b) { b.append(20000, '\0'); });
                     },
                     2.0, 0.003, "skipped 20000 bytes after the last frame", 0});
    return files;
}

TEST_F(AudioStreamTest, DecodesFilesAsPeopleHaveThem) {
    for (const SoundFile& f : soundFiles()) {
        SCOPED_TRACE(f.name);
        const fs::path out = tempDir() / (f.name + ".mp3");
        ASSERT_TRUE(f.make(tempDir(), out));
        AudioStream stream;
        ::testing::internal::CaptureStderr();
        const bool opened = stream.openFile(out.string());
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened) << stream.error;
        EXPECT_NEAR(AudioStream::bytes2Seconds(stream.lengthBytes()), f.seconds, f.tolerance);
        const auto& s = stream.samples();
        EXPECT_NEAR(toneFrequency(s, 4410, 13230), 441.0, 4.0);
        EXPECT_NEAR(s[2 * 9100], s[2 * 9100 + 1], 2e-3); // the same tone on both channels
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 0.6f); // no junk played as noise
        if (f.warning) {
            EXPECT_EQ(printed.rfind("lantern: warning: " + out.string() + ": ", 0), 0u) << printed;
            EXPECT_NE(printed.find(f.warning), std::string::npos) << printed;
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        } else {
            EXPECT_EQ(printed, "");
        }
        if (f.maxSilentFrames) {
            // 64 more samples for the tone's own quiet ones at a crossing.
            EXPECT_LE(longestSilence(s), f.maxSilentFrames * 1152 + 64);
        }
    }
    // The joined file's second half is the second file's tone, resampled.
    AudioStream joined;
    ASSERT_TRUE(joined.openFile((tempDir() / "joined.mp3").string()));
    EXPECT_NEAR(toneFrequency(joined.samples(), 44100 + 8820, 22050), 600.0, 4.0);
    // Each stretch of the three is at its own tone, away from the quiet
    // joins (the third one's tone starts about 2.31 s in).
    AudioStream rates;
    ASSERT_TRUE(rates.openFile((tempDir() / "joinedRates.mp3").string()));
    EXPECT_NEAR(toneFrequency(rates.samples(), 44100 + 8820, 22050), 600.0, 4.0);
    EXPECT_NEAR(toneFrequency(rates.samples(), 2 * 44100 + 22050, 17640), 300.0, 4.0);
}

TEST_F(AudioStreamTest, FilesThatAreNotMp3AreNamedForWhatTheyAre) {
    const fs::path dir = tempDir();
    const std::string wav = toneWav(dir, "plain", 44100, 2, 0.5);
    auto to = [&](const char* name) { return " '" + (dir / name).string() + "'"; };
    struct Case {
        const char* file;
        std::string make; // shell command, empty for files written below
        const char* error;
    } cases[] = {
        {"sound.wav", "cp '" + wav + "'" + to("sound.wav"), "not an MP3 file: it looks like WAV"},
        {"sound.ogg", "ffmpeg -y -v error -i '" + wav + "' -c:a libvorbis" + to("sound.ogg"),
         "not an MP3 file: it looks like Ogg Vorbis"},
        {"sound.flac", "sox '" + wav + "'" + to("sound.flac"), "not an MP3 file: it looks like FLAC"},
        {"sound.aac", "ffmpeg -y -v error -i '" + wav + "' -c:a aac" + to("sound.aac"),
         "not an MP3 file: it looks like AAC (ADTS)"},
        {"sound.m4a", "ffmpeg -y -v error -i '" + wav + "' -c:a aac" + to("sound.m4a"),
         "not an MP3 file: it looks like MP4 or M4A (AAC)"},
        {"wav-named.mp3", "cp '" + wav + "'" + to("wav-named.mp3"), "not an MP3 file: it looks like WAV"},
        {"empty.mp3", "", "not an MP3 file: it is empty"},
        {"folder.mp3", "", "not an MP3 file: it is a directory"},
        {"notes.mp3", "", "not an MP3 file: it looks like text"},
        {"random.mp3", "", "not an MP3 file: no MPEG audio frames in it"},
        {"absent.mp3", "", "cannot open it: No such file or directory"},
    };
    writeBytes(dir / "empty.mp3", "");
    fs::create_directories(dir / "folder.mp3");
    writeBytes(dir / "notes.mp3", "this is no music at all, just words\n");
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char(0x80 | ((i * 37) & 0x3F)); // high bytes, never a frame sync
    writeBytes(dir / "random.mp3", noise);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.make.empty()) {
            ASSERT_TRUE(run(c.make));
        }
        AudioStream stream;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(stream.openFile((dir / c.file).string()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // no decoder lines
        EXPECT_EQ(stream.error, c.error);
        EXPECT_EQ(stream.lengthBytes(), 0u);
        EXPECT_FALSE(stream.play());
    }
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
