// The run time of one loaded demo: a session draws in its own hidden
// window, tears down to a fresh process (so it opens again), reports a
// scene that does not load by its file, and reloads a watched scene text.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderReadback.h"
#include "Operators/Text/TextFromFile.h"
#include "app/DemoSession.h"
#include "app/Frame.h"
#include "core/DemoContext.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

// Width and height of the window and of the pixels read back; a small square is enough for a frame
// of one colour.
constexpr int kSize = 32;

// The window cleared to one colour by the demo's only clip.
std::string clearScene(const std::string& colour) {
    // The clip runs from 0 to 100, so it covers the times 1, 2 and 3 at which the tests draw. The
    // colour is written as #RRGGBBAA, in the same order as the value frameColour returns.
    return "operators:\n"
           "  - {type: RenderTarget, name: screen, clearFlags: 3, clearColor: \"" +
           colour +
           "\"}\n"
           "tracks:\n"
           "  - clips:\n"
           "      - {target: screen, start: 0, end: 100}\n";
}

class DemoSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("lantern-session-" + std::to_string(::getpid()));
        // A process id can be reused, so whatever an earlier run left under this name is removed
        // first.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        demoContext().setResolution(kSize, kSize);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Returns the result as well as recording a failure, because a fatal gtest assertion needs a
    // function returning void. Callers wrap the call in ASSERT_TRUE to stop there.
    static bool open(DemoSession& session) {
        DisplaySettings settings;
        settings.width = settings.height = kSize;
        settings.fullScreen = false;
        WindowConfig config;
        config.pace = false;
        config.visible = false;
        config.sampleAttempts = {};
        std::string error;
        const bool opened = session.openWindow(settings, config, true, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }

    // Makes no check of its own, since some tests expect the load to fail and then examine the
    // error.
    static bool load(DemoSession& session, const std::string& path, std::string& error) {
        DemoSession::Loading loading;
        loading.settings.width = loading.settings.height = kSize;
        return session.load(path, loading, error);
    }

    // The pixel in the middle of the frame drawn at t, as 0xRRGGBBAA.
    static uint32_t frameColour(float t) {
        beginFrameLoop();
        drawFrame(t);
        std::vector<uint8_t> pixels;
        readFramebuffer(kSize, kSize, pixels);
        // Four bytes per pixel and rows without padding: for size 32 the middle pixel is row 16,
        // column 16, at byte (16 * 32 + 16) * 4 = 2112.
        const size_t i = (size_t(kSize / 2) * kSize + kSize / 2) * 4;
        // Each byte is widened to unsigned before the shift. It would otherwise become a signed
        // int, and 0xff << 24 does not fit in one. Bytes ff 00 00 ff give 0xff0000ff.
        return uint32_t(pixels[i]) << 24 | uint32_t(pixels[i + 1]) << 16 | uint32_t(pixels[i + 2]) << 8 |
               pixels[i + 3];
    }

    fs::path folder_;
};

TEST_F(DemoSessionTest, ClosingLeavesAFreshProcessSoASecondDemoOpensAndDraws) {
    DemoSession session;
    ASSERT_TRUE(open(session));
    std::string error;
    ASSERT_TRUE(load(session, write("red.yaml", clearScene("#ff0000ff")), error)) << error;
    EXPECT_TRUE(session.fromText());
    EXPECT_TRUE(session.loadedState().has_value());
    EXPECT_EQ(frameColour(1), 0xff0000ffu);
    EXPECT_FALSE(demoContext().tracks.empty());

    // Tracks, pooled render targets and the text folder are reached through global functions, not
    // the session, so closing has to reset them or the next demo would start with this one's.
    session.close();
    EXPECT_EQ(session.demo(), nullptr);
    EXPECT_FALSE(session.hasWindow());
    EXPECT_TRUE(demoContext().tracks.empty());
    EXPECT_EQ(fboTargetPool().size(), 0u);
    EXPECT_EQ(textBaseDirectory(), fs::path("."));

    ASSERT_TRUE(open(session));
    ASSERT_TRUE(load(session, write("green.yaml", clearScene("#00ff00ff")), error)) << error;
    EXPECT_EQ(frameColour(1), 0x00ff00ffu);
    // One track, not two, shows that the second demo's track did not join one left from the first.
    EXPECT_EQ(demoContext().tracks.size(), 1u);
}

TEST_F(DemoSessionTest, AFileThatDoesNotLoadIsNamedAndTheProcessStateStillGoes) {
    struct Case {
        const char* file;
        const char* text;
    };
    // The cases fail in different ways: text that is not well-formed YAML, well-formed text naming
    // an unknown operator type, and bytes that are no scene at all. Each has to name its file in
    // the error.
    for (const Case& c :
         {Case{"broken.yaml", "operators:\n  - {type: RenderTarget\n"},
          Case{"unknown.yaml", "operators:\n  - type: NoSuchType\n"}, Case{"data.bin", "not a scene"}}) {
        SCOPED_TRACE(c.file);
        DemoSession session;
        ASSERT_TRUE(open(session));
        std::string error;
        EXPECT_FALSE(load(session, write(c.file, c.text), error));
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_EQ(session.demo(), nullptr);
        session.close();
        EXPECT_EQ(textBaseDirectory(), fs::path("."));
    }
}

TEST_F(DemoSessionTest, AWatchedSceneTextReloadsAndABrokenEditKeepsThePreviousVersion) {
    DemoSession session;
    ASSERT_TRUE(open(session));
    std::string error;
    const std::string scene = write("scene.yaml", clearScene("#ff0000ff"));
    ASSERT_TRUE(load(session, scene, error)) << error;
    ASSERT_TRUE(session.watch(true, error)) << error;
    // With no edit made, the result is empty. An attempted reload gives an outcome even when it
    // fails, so the two can be told apart.
    EXPECT_FALSE(session.reloadIfChanged({}).has_value());

    // Polled file times are compared (four times a second): each edit is
    // dated a second later, and the change is waited for.
    auto edit = [&](const std::string& text, int seconds) {
        write("scene.yaml", text);
        // The seconds are added to the time of the write just made. Using 1 for the first edit and
        // 2 for the second keeps their times apart even if both writes get the same timestamp.
        fs::last_write_time(scene, fs::last_write_time(scene) + std::chrono::seconds(seconds));
    };
    auto waitForReload = [&session] {
        std::optional<ReloadOutcome> outcome;
        // Waits up to about 100 * 20 ms = 2 s, which spans several polls. On a timeout the result
        // is empty, and callers assert on it before reading it.
        for (int i = 0; i < 100 && !outcome; ++i) {
            outcome = session.reloadIfChanged({});
            if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return outcome;
    };
    edit(clearScene("#0000ffff"), 1);
    std::optional<ReloadOutcome> outcome = waitForReload();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->reloaded) << outcome->message;
    EXPECT_TRUE(session.loadedState().has_value());
    EXPECT_EQ(frameColour(2), 0x0000ffffu);

    edit("operators:\n  - type: NoSuchType\n", 2);
    outcome = waitForReload();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->reloaded);
    EXPECT_NE(outcome->message.find("scene.yaml"), std::string::npos) << outcome->message;
    // The failed reload must leave the earlier demo loaded, and the next frame must still be the
    // blue of the first edit.
    ASSERT_NE(session.demo(), nullptr);
    EXPECT_EQ(frameColour(3), 0x0000ffffu);
}

TEST_F(DemoSessionTest, WatchingADataBinIsRefused) {
    // The same scene as a data.bin.
    const std::string text = write("scene.yaml", clearScene("#ff0000ff"));
    // Reading the scene text yields its compressed bytes, which are written out unchanged as the
    // data.bin. Both files thus describe the same scene, and only the kind of file can explain the
    // refusal.
    const SceneInput input = readSceneInput(text);
    const std::string bin = write("data.bin", std::string(input.compressed.begin(), input.compressed.end()));
    DemoSession session;
    ASSERT_TRUE(open(session));
    std::string error;
    ASSERT_TRUE(load(session, bin, error)) << error;
    EXPECT_FALSE(session.fromText());
    EXPECT_EQ(frameColour(1), 0xff0000ffu);
    EXPECT_FALSE(session.watch(true, error));
    EXPECT_EQ(error, bin + ": --watch needs scene text (.yaml, .yml or .json), not a data.bin");
}

} // namespace
