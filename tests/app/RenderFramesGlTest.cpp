// `lantern render` on SDL's offscreen driver: golden frames of the bundled
// demo, identical frames from run to run, PNG sequences and videos with
// sound through ffmpeg, and `lantern eval` of render operators.
//
// The golden frames are regenerated with LANTERN_UPDATE_GOLDEN=1 (then
// look at them before committing).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Operators/Bitmap/PngCodec.h"
#include "TestKit.h"
#include "app/EvalCommand.h"
#include "app/RenderCommand.h"
#include "core/DemoContext.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

Bitmap toBitmap(const std::vector<uint8_t>& rgba, int w, int h) {
    Bitmap b(w, h);
    std::copy(rgba.begin(), rgba.end(), b.bytes());
    return b;
}

// The frames at 30 fps over the second before `t`, as a render of that
// span draws them: the smoothed audio levels need a few frames to settle.
std::vector<uint8_t> frameAfterSpan(OfflineRenderer& renderer, double t) {
    std::vector<uint8_t> last;
    for (int64_t i = 0; i <= 30; ++i)
        last = renderer.renderFrame(renderFrameTime(t - 1.0, i, 30));
    return last;
}

RenderOptions firstDemo(int w, int h) {
    RenderOptions o;
    o.file = (test::repositoryRoot() / "examples" / "first").string();
    o.width = w;
    o.height = h;
    return o;
}

TEST(RenderFrames, GoldenFramesOfTheFirstDemo) {
    test::pinFonts();
    constexpr int W = 320, H = 180;
    OfflineRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.open(firstDemo(W, H), error)) << error;
    ASSERT_TRUE(renderer.hasMusic());
    // The title, the spinning lantern, the spectrum bars.
    for (double t : {11.0, 21.0, 38.0}) {
        SCOPED_TRACE(t);
        Bitmap frame = toBitmap(frameAfterSpan(renderer, t), W, H);
        fs::path golden =
            test::testData() / ".." / "app" / "golden" / ("first-" + std::to_string(int(t)) + ".png");
        EXPECT_TRUE(test::matchesGolden(frame, golden, {.far = 6, .farBytes = W * H * 4 / 200, .mean = 1.0}));
    }
}

TEST(RenderFrames, TwoRendersOfTheSameFramesAreIdentical) {
    test::pinFonts();
    constexpr int W = 160, H = 90;
    std::vector<std::vector<uint8_t>> runs[2];
    for (auto& run : runs) {
        OfflineRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.open(firstDemo(W, H), error)) << error;
        // Into the groove, where the music moves everything.
        for (int64_t i = 0; i < 12; ++i)
            run.push_back(renderer.renderFrame(renderFrameTime(20.0, i, 60)));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_TRUE(runs[0][i] == runs[1][i]) << "frame " << i;
    // The frames do move: the demo is not frozen.
    EXPECT_FALSE(runs[0].front() == runs[0].back());
}

// A small scene: a window target cleared to a colour that follows the
// time, so every frame's time can be read from its pixels.
fs::path timeScene(const fs::path& dir) {
    std::ofstream(dir / "scene.yaml") << R"(operators:
  - type: RenderTarget
    name: screen
    offscreen: 0
    clearFlags: 3
    clearColor: [{keys: [[0, 0], [1, 250]]}, 0, 0, 255]
  - type: Layer2D
    name: square
    stretch: 1
    scale: [0.5, 0.5]
    color: "#ffffffff"
    srcColorFactor: 1
    srcAlphaFactor: 1
    dstColorFactor: 0
    dstAlphaFactor: 0
    colorEquation: 0x8006
    alphaEquation: 0x8006
    children:
      - type: BitmapToRender
        magFilter: 0x2600
        twoDimensional: 1
        children:
          - {type: Canvas, width: 4, height: 4, fill: "#00ff00ff"}
tracks:
  - clips:
      - {target: screen, start: 0, end: 1}
  - clips:
      - {target: square, start: 0, end: 1}
)";
    return dir / "scene.yaml";
}

TEST(RenderFrames, PngSequenceNumbersFramesAndFollowsTheirTimes) {
    fs::path dir = test::scratchFolder("frames-sequence");
    fs::path scene = timeScene(dir);
    ::testing::internal::CaptureStdout();
    int status = runRenderCommand({scene.string(), "--out", (dir / "out" / "f%03d.png").string(), "--size",
                                   "40x20", "--fps", "10", "--from", "0.2", "--to", "0.5"});
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.png", i);
        Bitmap frame = test::readPng(dir / "out" / name);
        ASSERT_EQ(frame.width(), 40);
        // Red = 250 x t at the corner; the green square in the middle.
        const int red = frame.bytes()[0];
        EXPECT_NEAR(red, 250 * (0.2 + 0.1 * i), 1.0) << name;
        const uint8_t* middle = frame.bytes() + (10 * 40 + 20) * 4;
        EXPECT_EQ(middle[1], 255) << name;
        EXPECT_EQ(middle[0], 0) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "f003.png"));
    // Row 0 of the file is the top: the square spans rows 5..14 of 20.
    Bitmap first = test::readPng(dir / "out" / "f000.png");
    EXPECT_EQ(first.bytes()[(4 * 40 + 20) * 4 + 1], 0);
    EXPECT_EQ(first.bytes()[(5 * 40 + 20) * 4 + 1], 255);
    fs::remove_all(dir);
}

TEST(RenderFrames, VideoCarriesTheFramesAndTheSoundtrack) {
    if (findProgram("ffmpeg").empty() || findProgram("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    fs::path dir = test::scratchFolder("frames-video");
    fs::path scene = timeScene(dir);
    // A second of a 440 Hz tone as the music.
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 -ac 2 -ar 44100 " +
                           (dir / "tone.mp3").string())
                              .c_str()),
              0);
    fs::path video = dir / "out.mp4";
    ::testing::internal::CaptureStdout();
    int status = runRenderCommand({scene.string(), "--out", video.string(), "--size", "64x36", "--fps", "20",
                                   "--music", (dir / "tone.mp3").string(), "--to", "0.5"});
    std::string said = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    EXPECT_NE(said.find(fs::absolute(video).string()), std::string::npos) << said;
    std::string streams =
        test::commandOutput("ffprobe -v error -count_frames -show_entries "
                            "stream=codec_type,codec_name,width,nb_read_frames -of compact " +
                            video.string());
    EXPECT_NE(streams.find("codec_name=h264|codec_type=video|width=64"), std::string::npos) << streams;
    EXPECT_NE(streams.find("nb_read_frames=10"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_name=aac|codec_type=audio"), std::string::npos) << streams;
    fs::remove_all(dir);
}

TEST(RenderFrames, EvalWritesARenderOperatorsOutput) {
    fs::path dir = test::scratchFolder("frames-eval");
    fs::path scene = timeScene(dir);
    demoContext().setResolution(640, 480); // what a fresh process starts with
    ::testing::internal::CaptureStdout();
    int status = runEvalCommand({scene.string(), "--name", "square", "--out", (dir / "square.png").string()});
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    // Drawn like a clip into a transparent destination of the screen size:
    // the square covers the middle half.
    Bitmap image = test::readPng(dir / "square.png");
    ASSERT_EQ(image.width(), 640);
    ASSERT_EQ(image.height(), 480);
    EXPECT_EQ(image.at(320, 240), 0xFF00FF00u);
    EXPECT_EQ(image.at(10, 10), 0u);
    fs::remove_all(dir);
}

// A scene whose picture depends on every frame before it: the square's red
// follows a Pid steered by the spectrum's level, its green the sum of a ring
// FIFO of the last eight levels. The music is a sweep whose loudness swells
// and fades, so the level keeps moving.
fs::path spectrumHistoryScene(const fs::path& dir) {
    const std::string wav = (dir / "sweep.wav").string(), mp3 = (dir / "sweep.mp3").string();
    const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav +
                             "' synth 2.5 sine 150-4000 tremolo 2.5 90 vol 0.5 && lame --quiet -b 192 '" +
                             wav + "' '" + mp3 + "'";
    EXPECT_EQ(std::system(make.c_str()), 0) << make;
    std::ofstream(dir / "scene.yaml") << R"(operators:
  - type: ArrayFFT
    name: spectrum
    children:
      - {type: ArrayConstant, name: samples, count: 256}
  - {type: FloatOperator, name: unbound}
  - {type: Sum, name: level, indexRange: [1, 128]}
  - {type: ArrayFIFO, name: history, length: 8, mode: 1}
  - type: Float4Adapter
    name: tint
    children:
      - type: Clamp
        lower: 0
        upper: 255
        children:
          - type: Pid
            proportional: 0
            integral: 3
            children:
              - {type: MathMap, name: target, inputRange: [0, 200], outputRange: [0, 255]}
              - GlobalTime
      - type: Clamp
        lower: 0
        upper: 255
        children:
          - type: MathMap
            inputRange: [0, 1600]
            outputRange: [0, 255]
            children:
              - {type: Sum, name: recent, indexRange: [0, 8]}
      - {type: FloatOperator, value: 0}
      - {type: FloatOperator, value: 255}
  - type: RenderTarget
    name: screen
    offscreen: 0
    clearFlags: 3
    clearColor: "#000000ff"
  - type: Layer2D
    name: square
    stretch: 1
    scale: [0.5, 0.5]
    color: {ref: tint}
    srcColorFactor: 1
    srcAlphaFactor: 1
    dstColorFactor: 0
    dstAlphaFactor: 0
    colorEquation: 0x8006
    alphaEquation: 0x8006
    children:
      - type: BitmapToRender
        magFilter: 0x2600
        twoDimensional: 1
        children:
          - {type: Canvas, width: 4, height: 4, fill: "#ffffffff"}
connections:
  - {source: spectrum, target: level}
  - {source: level, target: history}
  - {source: level, target: target, position: 0}
  - {source: history, target: recent}
tracks:
  - clips:
      - {target: screen, start: 0, end: 10}
  - clips:
      - {target: square, start: 0, end: 10}
settings:
  samples: unbound
  aspectRatio: unbound
  msLinear: unbound
  quality: unbound
  vertexTextures: unbound
  audioTarget: samples
)";
    return dir / "scene.yaml";
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Spans rendered apart give the PNG files of one render of the whole, byte
// for byte: each piece steps the frames before its start first.
TEST(RenderFrames, SpansRenderedApartEqualTheWhole) {
    fs::path dir = test::scratchFolder("frames-spans");
    fs::path scene = spectrumHistoryScene(dir);
    const std::string music = (dir / "sweep.mp3").string();
    auto render = [&](const std::string& out, const std::string& from, const std::string& to) {
        ::testing::internal::CaptureStdout();
        int status = runRenderCommand({scene.string(), "--out", (dir / out / "%03d.png").string(), "--size",
                                       "48x32", "--fps", "20", "--music", music, "--from", from, "--to", to});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << out;
    };
    auto frame = [&](const std::string& out, int i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.png", i);
        return dir / out / name;
    };
    render("whole", "0", "2");
    // A start off the grid (1.52 s at 20 fps) begins at the nearest frame, 30.
    const struct {
        const char *out, *from, *to;
        int first, count;
    } pieces[] = {{"a", "0", "1", 0, 20}, {"b", "1", "2", 20, 20}, {"c", "1.52", "2", 30, 10}};
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.out);
        render(piece.out, piece.from, piece.to);
        for (int i = 0; i < piece.count; ++i)
            EXPECT_TRUE(fileBytes(frame(piece.out, i)) == fileBytes(frame("whole", piece.first + i)))
                << "frame " << piece.first + i;
        EXPECT_FALSE(fs::exists(frame(piece.out, piece.count)));
    }

    // The history shows: the square (middle) is neither black nor still,
    // and the frame at 1 s drawn without the frames before it differs.
    Bitmap at1 = test::readPng(frame("whole", 20));
    const uint32_t middle = at1.at(24, 16);
    EXPECT_NE(middle & 0xFFFFFFu, 0u);
    EXPECT_NE(test::readPng(frame("whole", 30)).at(24, 16), middle);
    OfflineRenderer cold;
    RenderOptions options;
    options.file = scene.string();
    options.music = music;
    options.width = 48;
    options.height = 32;
    std::string error;
    ASSERT_TRUE(cold.open(options, error)) << error;
    Bitmap unwarmed = toBitmap(cold.renderFrame(renderFrameTime(1.0, 0, 20)), 48, 32);
    EXPECT_NE(unwarmed.at(24, 16), middle);
    cold.close();
    fs::remove_all(dir);
}

} // namespace
