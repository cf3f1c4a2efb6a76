// The whole player under X: a small data.bin whose settings binding names
// an array as the audio target, a sine soundtrack made with sox and lame,
// and the samples the target receives while the music plays.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Operators/Array/ArrayOperator.h"
#include "TestKit.h"
#include "X11Video.h"
#include "app/Driver.h"
#include "app/PlayCommand.h"
#include "platform/AudioStream.h"
#include "scenefile/SceneFormat.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

// One float value for the five settings and an ArrayConstant of 512
// elements as the audio target.
void writeScene(const fs::path& path) {
    SceneFile scene;
    OperatorRecord value;
    value.typeId = 14;
    value.params = {ParamRecord::constantFloats({0.0f})};
    OperatorRecord array;
    array.typeId = 75;
    array.params = {ParamRecord::constantInts({512}), ParamRecord::constantFloats({0.0f})};
    scene.main.roots = {value, array};
    scene.settings = {1, 1, 1, 1, 1, 2};
    auto bytes = writeSceneFile(scene);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void writeTone(const fs::path& mp3, double seconds) {
    fs::path wav = mp3.parent_path() / "tone.wav";
    std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth " + std::to_string(seconds) +
                      " sine 441 vol 0.5 && lame --quiet -b 192 '" + wav.string() + "' '" + mp3.string() +
                      "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class PlayerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!test::startX11Video(why)) GTEST_SKIP() << why;
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir = test::sharedScratchFolder("play");
        writeScene(dir / "data.bin");
        options.dataPath = dir.string();
        options.showDialog = false;
        options.settings.width = 320;
        options.settings.height = 240;
        options.settings.fullScreen = false;
    }
    void TearDown() override {
        SDL_Quit();
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        fs::remove_all(dir);
    }
    static double now() {
        return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
    }

    fs::path dir;
    PlayOptions options;
};

TEST_F(PlayerRun, TheAudioTargetReceivesTheMusicInStep) {
    writeTone(dir / kSoundtrackName, 1.5);
    struct Window {
        uint64_t position;
        std::vector<float> values;
    };
    std::vector<Window> received;
    std::vector<float> frameTimes;
    PlayerHooks hooks;
    hooks.onAudioWindow = [&](ArrayOperator& target, uint64_t position) {
        const FloatArray& a = target.getArray();
        received.push_back({position, std::vector<float>(a.data(), a.data() + a.count())});
    };
    const double start = now();
    hooks.onFrame = [&](float t) {
        frameTimes.push_back(t);
        return now() - start < 20.0; // never hang, whatever goes wrong
    };
    EXPECT_EQ(runPlayer(options, hooks), 0);
    EXPECT_LT(now() - start, 20.0);

    // The music ended the run: about 1.5 s of frames with rising times.
    ASSERT_GT(frameTimes.size(), 20u);
    for (size_t i = 1; i < frameTimes.size(); ++i)
        EXPECT_GE(frameTimes[i], frameTimes[i - 1]);
    EXPECT_GT(frameTimes.back(), 1.3f);
    EXPECT_LE(frameTimes.back(), 1.5f);

    // Each window is the sum of left and right at its sync position.
    AudioStream reference;
    ASSERT_TRUE(reference.openFile((dir / kSoundtrackName).string())) << reference.error;
    const auto& s = reference.samples();
    ASSERT_GT(received.size(), 10u);
    RecordProperty("frames", int(frameTimes.size()));
    RecordProperty("windows", int(received.size()));
    auto syncs = sampleSyncPositions(reference.lengthBytes());
    float peak = 0;
    for (const Window& w : received) {
        ASSERT_EQ(w.values.size(), 512u);
        EXPECT_TRUE(std::binary_search(syncs.begin(), syncs.end(), w.position)) << w.position;
        size_t frame = w.position / AudioStream::kBytesPerFrame;
        for (size_t i = 0; i < 512; ++i) {
            float expected = static_cast<float>(double(s[2 * (frame + i) + 1]) + double(s[2 * (frame + i)]));
            ASSERT_EQ(w.values[i], expected) << "window at " << w.position << " element " << i;
            peak = std::max(peak, std::fabs(w.values[i]));
        }
    }
    EXPECT_NEAR(peak, 1.0f, 0.06f); // two channels of a tone at half scale
}

TEST_F(PlayerRun, EscapeEndsTheRunWithSuccess) {
    writeTone(dir / kSoundtrackName, 5.0);
    int frames = 0;
    PlayerHooks hooks;
    hooks.onFrame = [&](float) {
        if (++frames == 5) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_ESCAPE;
            e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
            SDL_PushEvent(&e);
        }
        return frames < 600;
    };
    EXPECT_EQ(runPlayer(options, hooks), 0);
    EXPECT_EQ(frames, 5);
}

TEST_F(PlayerRun, WithoutMusicTheClockRunsAndStartSeeks) {
    options.noMusic = true;
    options.startSeconds = 100.0;
    std::vector<float> times;
    PlayerHooks hooks;
    hooks.onFrame = [&](float t) {
        times.push_back(t);
        return times.size() < 10;
    };
    EXPECT_EQ(runPlayer(options, hooks), 0);
    ASSERT_EQ(times.size(), 10u);
    EXPECT_GE(times.front(), 100.0f);
    EXPECT_GT(times.back(), times.front());
    EXPECT_LT(times.back(), 102.0f);
}

// A start the demo never reaches is refused before the window opens, not
// stepped up to and ended without a frame.
TEST_F(PlayerRun, AStartPastTheEndIsAnError) {
    writeTone(dir / kSoundtrackName, 1.5);
    struct Case {
        bool music;
        double start;
        bool seek;
        const char* message; // empty: it plays
    };
    const Case cases[] = {
        {true, 2.0, true, "--seek 2 s lies past the demo's end at 1.50 s (the end of the music)"},
        {true, 1.5, false, "--start 1.5 s lies past the demo's end at 1.50 s (the end of the music)"},
        {false, 231, true, "--seek 231 s lies past the demo's end at 231.00 s (the player's end time)"},
        {false, 1e308, false,
         "--start 1e+308 s lies past the demo's end at 231.00 s (the player's end time)"},
        {true, 1.0, true, ""},
        {false, 230.0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        options.noMusic = !c.music;
        options.startSeconds = c.start;
        options.warmUpStart = c.seek;
        int frames = 0;
        PlayerHooks hooks;
        hooks.onFrame = [&](float) { return ++frames < 2; };
        testing::internal::CaptureStderr();
        const int status = runPlayer(options, hooks);
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.message) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err, std::string("lantern: ") + c.message + "\n");
            EXPECT_EQ(frames, 0);
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_GE(frames, 1);
        }
    }
}

// --seek and the arrow keys step the frames in between before the next
// frame is drawn; the clock stands still meanwhile, so the time after a
// seek is the one asked for, forwards and backwards.
TEST_F(PlayerRun, SeeksLandWhereAsked) {
    options.noMusic = true;
    options.startSeconds = 100.0;
    options.warmUpStart = true;
    std::vector<float> times;
    auto press = [](SDL_Keycode key, SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    };
    PlayerHooks hooks;
    hooks.onFrame = [&](float t) {
        times.push_back(t);
        if (times.size() == 3) press(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
        if (times.size() == 6) {
            press(SDLK_LEFT, SDL_SCANCODE_LEFT);
            press(SDLK_LEFT, SDL_SCANCODE_LEFT);
        }
        return times.size() < 9;
    };
    EXPECT_EQ(runPlayer(options, hooks), 0);
    ASSERT_EQ(times.size(), 9u);
    EXPECT_GE(times[0], 100.0f);
    EXPECT_LT(times[0], 100.5f);
    // One second on, then two back; a frame takes well under half a second.
    EXPECT_GE(times[3] - times[2], 1.0f);
    EXPECT_LT(times[3] - times[2], 1.5f);
    EXPECT_LE(times[6] - times[5], -1.5f);
    EXPECT_GT(times[6] - times[5], -2.0f);
}

// A seek past the end of a short track fails, as a music library's seek
// does: the frame that asked is drawn at the time asked for, and the music
// plays on to its own end from where it was.
TEST_F(PlayerRun, ASeekPastTheEndOfTheMusicLeavesItPlaying) {
    writeTone(dir / kSoundtrackName, 1.5);
    std::vector<float> times;
    PlayerHooks hooks;
    const double start = now();
    bool pressed = false;
    hooks.onFrame = [&](float t) {
        times.push_back(t);
        if (!pressed && t > 0.5f) {
            pressed = true;
            for (int i = 0; i < 2; ++i) {
                SDL_Event e{};
                e.type = SDL_KEYDOWN;
                e.key.keysym.sym = SDLK_RIGHT;
                e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
                SDL_PushEvent(&e);
            }
        }
        return now() - start < 20.0;
    };
    EXPECT_EQ(runPlayer(options, hooks), 0);
    auto past = std::find_if(times.begin(), times.end(), [](float t) { return t > 2.4f; });
    ASSERT_NE(past, times.end()) << "no frame at the time asked for";
    ASSERT_GT(times.end() - past, 3) << "the music ended with the failed seek";
    EXPECT_LT(*(past + 1), 1.5f);
    EXPECT_GT(times.back(), 1.3f);
    EXPECT_LE(times.back(), 1.5f);
}

TEST_F(PlayerRun, PlaysSceneTextDirectly) {
    std::ofstream(dir / "scene.yaml") << R"(operators:
  - type: FloatOperator
    name: value
  - type: ArrayConstant
    name: samples
settings:
  samples: value
  aspectRatio: value
  msLinear: value
  quality: value
  vertexTextures: value
  audioTarget: samples
)";
    options.dataPath = (dir / "scene.yaml").string();
    options.noMusic = true;
    int frames = 0;
    PlayerHooks hooks;
    hooks.onFrame = [&](float) { return ++frames < 3; };
    EXPECT_EQ(runPlayer(options, hooks), 0);
    EXPECT_EQ(frames, 3);

    // A mistake in the text is reported with its place.
    std::ofstream(dir / "scene.yaml") << "operators:\n  - type: NoSuchType\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(runPlayer(options), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("scene.yaml"), std::string::npos) << err;
}

TEST_F(PlayerRun, AMissingSoundtrackIsNamed) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(runPlayer(options), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string(kSoundtrackName)), std::string::npos) << err;
    EXPECT_EQ(err.rfind("lantern: ", 0), 0u) << err;
}

// Neither the data.bin nor the soundtrack is there: the data.bin is named,
// alone, before the dialog would be asked.
TEST_F(PlayerRun, AMissingDataBinIsReportedFirst) {
    fs::remove(dir / "data.bin");
    options.showDialog = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runPlayer(options), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "lantern: " + (dir / "data.bin").string() +
                  ": no such file (lantern plays a data.bin, a folder holding one, or scene text: lantern "
                  "play FILE)\n");
}

TEST_F(PlayerRun, ABadSceneFileIsReportedWithItsOffset) {
    options.noMusic = true;
    std::ofstream(dir / "data.bin", std::ios::binary) << "not zlib at all";
    testing::internal::CaptureStderr();
    EXPECT_EQ(runPlayer(options), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("data.bin"), std::string::npos) << err;
}

TEST(PlayWithoutDisplay, SaysSoAndPointsToRender) {
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runPlayCommand({"--no-dialog", "--no-music", "/nonexistent/data.bin"}), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("lantern render"), std::string::npos) << err;
    SDL_Quit();
}

} // namespace
} // namespace lantern
