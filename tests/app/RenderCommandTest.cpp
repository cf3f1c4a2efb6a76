// `lantern render` without a display: arguments, output kinds, frame
// numbering and times, the ffmpeg command, and the missing-ffmpeg error.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestKit.h"
#include "app/RenderCommand.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

// Neither demo nor m.mp3 is created here: parsing records the names and leaves finding the files
// to later steps.
TEST(RenderArguments, ValidCommandLines) {
    RenderOptions o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(parseRenderArguments({"demo", "--out", "x.mp4", "--fps", "30", "--size", "640x360", "--from",
                                      "2", "--to", "4.5", "--music", "m.mp3", "--quality", "0"},
                                     o, help, error))
        << error;
    EXPECT_EQ(o.file, "demo");
    EXPECT_EQ(o.out, "x.mp4");
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
    EXPECT_EQ(o.from, 2);
    EXPECT_EQ(o.to, 4.5);
    EXPECT_EQ(o.music, "m.mp3");
    EXPECT_EQ(o.quality, 0);
    // An absent --at stays an empty optional, and its presence alone tells a single frame from a
    // span.
    EXPECT_FALSE(o.at);

    // A fresh object shows the defaults, since the parser fills in the one it is given. The line
    // also puts an option before the file and uses the short -o.
    RenderOptions d;
    ASSERT_TRUE(parseRenderArguments({"--at", "3", "demo", "-o", "f.png"}, d, help, error)) << error;
    EXPECT_EQ(d.at, 3.0);
    EXPECT_EQ(d.fps, 60);
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, 720);
    EXPECT_FALSE(d.quality.has_value()); // the player's own level, Medium

    // Asking for help succeeds although the file and --out are missing, which are errors
    // otherwise. A caller therefore has to look at help before it uses the options.
    RenderOptions h;
    ASSERT_TRUE(parseRenderArguments({"--help"}, h, help, error));
    EXPECT_TRUE(help);
}

// Each case breaks one rule, and the error must contain the given text. The case of --out without
// a value asks for a longer text, since the bare option name would also match the message for a
// missing --out.
TEST(RenderArguments, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--out", "x.mp4"}, "FILE"},
        {{"demo"}, "--out"},
        {{"demo", "--out"}, "--out needs a value"},
        {{"demo", "--out", "x.mp4", "--fps", "0"}, "--fps"},
        {{"demo", "--out", "x.mp4", "--fps", "abc"}, "--fps"},
        {{"demo", "--out", "x.mp4", "--size", "640"}, "--size"},
        {{"demo", "--out", "x.mp4", "--size", "0x10"}, "--size"},
        {{"demo", "--out", "x.mp4", "--size", "1.5x10"}, "--size"},
        {{"demo", "--out", "x.mp4", "--from", "-1"}, "--from"},
        {{"demo", "--out", "x.mp4", "--from", "3", "--to", "2"}, "--to"},
        {{"demo", "--out", "x.mp4", "--music", "m.mp3", "--no-music"}, "--no-music"},
        {{"demo", "--out", "x.mp4", "--quality", "5"}, "--quality"},
        {{"demo", "--out", "x.mp4", "--bogus"}, "--bogus"},
        {{"demo", "other", "--out", "x.mp4"}, "other"},
    };
    for (const Case& c : cases) {
        // New options for each case keep values parsed before a failure from leaking into the next
        // one.
        RenderOptions o;
        bool help = false;
        std::string error;
        EXPECT_FALSE(parseRenderArguments(c.args, o, help, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

// Three things decide: the extension, compared without regard to case as demo.MKV shows, a frame
// number in the name, and whether a single time was asked for. Where ok is false the kind in the
// table is a filler and is not compared.
TEST(RenderOutput, KindFollowsThePathAndAt) {
    struct Case {
        const char* out;
        bool at;
        bool ok;
        RenderOutputKind kind;
    } cases[] = {
        {"demo.mp4", false, true, RenderOutputKind::Video},
        {"demo.MKV", false, true, RenderOutputKind::Video},
        {"frames/%05d.png", false, true, RenderOutputKind::PngSequence},
        {"frame.png", true, true, RenderOutputKind::Png},
        {"frame.png", false, false, {}}, // one PNG but which frame?
        {"demo.mp4", true, false, {}},   // one frame is no video
        {"f/%05d.png", true, false, {}}, // nor a sequence
        {"demo.avi", false, false, {}},
        {"f/%03d-%d.png", false, false, {}},                            // two frame numbers
        {"f/%03d-%%d.png", false, true, RenderOutputKind::PngSequence}, // a % and a d
    };
    for (const Case& c : cases) {
        RenderOptions o;
        o.out = c.out;
        // The time itself plays no part in the expected result, just the fact that one is set.
        if (c.at) o.at = 1.0;
        RenderOutputKind kind{};
        std::string error;
        EXPECT_EQ(classifyRenderOutput(o, kind, error), c.ok) << c.out;
        if (c.ok)
            EXPECT_EQ(kind, c.kind) << c.out;
        else
            EXPECT_FALSE(error.empty());
    }
    // The table checks only that a refusal comes with some message; here the wording is fixed as
    // well, since it has to tell the user what a valid pattern looks like.
    RenderOptions two;
    two.out = "f/%03d-%d.png";
    RenderOutputKind kind{};
    std::string error;
    EXPECT_FALSE(classifyRenderOutput(two, kind, error));
    EXPECT_EQ(error, "--out f/%03d-%d.png: a PNG sequence takes one frame number (such as %05d), not two");
}

// The width is a minimum: %02d with frame 12345 gives all five digits. A doubled % becomes a
// single one, as in 100%/004.png. In the last case %s is copied as it stands, the first %d takes
// the 5 and the second stays, which a printf call with the user's pattern would not do.
TEST(RenderOutput, FrameNumbersGoOnlyIntoTheirField) {
    struct Case {
        const char* pattern;
        int64_t frame;
        const char* path;
    } cases[] = {
        {"frames/%05d.png", 7, "frames/00007.png"},
        {"f%d.png", 123, "f123.png"},
        {"f%02d.png", 12345, "f12345.png"},
        {"100%%/%03d.png", 4, "100%/004.png"},
        // Only the first field is a field; nothing else is interpreted.
        {"%s-%d-%d.png", 5, "%s-5-%d.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framePath(c.pattern, c.frame), c.path) << c.pattern;
    EXPECT_TRUE(hasFramePattern("a/%05d.png"));
    // The first % escapes the second, so what follows is plain text and no field.
    EXPECT_FALSE(hasFramePattern("a/%%05d.png"));
    EXPECT_FALSE(hasFramePattern("a/%s.png"));
    // A width of three digits is not accepted as a frame number field.
    EXPECT_FALSE(hasFramePattern("a/%123d.png"));
}

// The end is exclusive: 48 s at 60 fps are frames 0 to 2879, so 2880 of them. A span shorter than
// a frame can still hold one, as 1 s to 1.01 s does with frame 60.
TEST(RenderFrames, CountAndTimes) {
    EXPECT_EQ(renderFrameCount(0, 48, 60), 2880);
    EXPECT_EQ(renderFrameCount(0, 2.0, 60), 120);
    EXPECT_EQ(renderFrameCount(1, 1.01, 60), 1);
    // 0.1 has no exact binary form, yet the count must come out as 3 and not be pushed to a
    // neighbour by rounding error.
    EXPECT_EQ(renderFrameCount(0, 0.1, 30), 3);
    EXPECT_EQ(renderFrameCount(5, 5, 60), 0);
    // An end before the start gives zero, never a negative count.
    EXPECT_EQ(renderFrameCount(5, 4, 60), 0);
    EXPECT_EQ(renderFrameTime(10, 0, 60), 10.0f);
    EXPECT_EQ(renderFrameTime(10, 30, 60), 10.5f);
    // The division is done in double and narrowed once at the end; dividing in float could differ
    // in the last bit, which this exact comparison would catch.
    EXPECT_EQ(renderFrameTime(0, 1, 3), static_cast<float>(1.0 / 3.0));
    // Frames sit on one grid, k / fps: a start off it takes the nearest
    // frame, so a span from 1 s and one from 1.004 s at 60 fps both start
    // at frame 60, and a span that follows another continues its grid.
    EXPECT_EQ(renderFirstFrame(1.004, 60), 60);
    // 1.01 x 60 is 60.6, nearer to 61 than to 60.
    EXPECT_EQ(renderFirstFrame(1.01, 60), 61);
    EXPECT_EQ(renderFirstFrame(0.025, 20), 1); // halves round up
    EXPECT_EQ(renderFrameTime(1.004, 0, 60), renderFrameTime(0, 60, 60));
    // 7.1 s at 30 fps is frame 213, and three further on is 216, or 7.2 s. The times are equal to
    // the last bit only if both come from the frame's number on the grid, not from adding to the
    // start.
    EXPECT_EQ(renderFrameTime(7.1, 3, 30), renderFrameTime(0, 216, 30));
    // 30 frames and 45 frames make the 75 of the undivided span, so a video rendered in two parts
    // neither repeats nor loses a frame at the seam.
    EXPECT_EQ(renderFrameCount(0, 1, 30) + renderFrameCount(1, 2.5, 30), renderFrameCount(0, 2.5, 30));
    EXPECT_EQ(renderFrameCount(1.004, 1.01, 60), 1);
    // The frames before a time: the first frame at or after it.
    EXPECT_EQ(gridFramesBefore(2.0, 60), 120);
    // 2.001 x 60 is 120.06, and frame 120 at 2 s still lies before that time, so the count is 121.
    // This rounds up, where renderFirstFrame would take the nearest frame, 120.
    EXPECT_EQ(gridFramesBefore(2.001, 60), 121);
    EXPECT_EQ(gridFramesBefore(0, 60), 0);
}

TEST(RenderVideo, FfmpegGetsAnArgumentVectorWithFileNamesItCannotMisread) {
    RenderOptions o;
    // In a shell this name would be an option followed by a second command. It has to arrive as
    // one argument with its spaces and semicolon intact.
    o.out = "-y; rm -rf x.mp4";
    o.width = 320;
    o.height = 180;
    o.fps = 30;
    auto args = ffmpegArguments("/usr/bin/ffmpeg", o, "/tmp/audio.f32");
    // front() and back() on an empty vector are undefined, so the test must stop here if nothing
    // came back.
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.front(), "/usr/bin/ffmpeg");
    // The whole output path is one argument, behind the file: protocol, so
    // a leading dash or a URL scheme is just part of a file name.
    EXPECT_EQ(args.back(), "file:-y; rm -rf x.mp4");
    EXPECT_NE(std::find(args.begin(), args.end(), "file:/tmp/audio.f32"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "320x180"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "mp4"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "aac"), args.end());

    // The other options are kept and just the name changes, so the container format must follow
    // from the extension: matroska here, mp4 above.
    o.out = "demo.mkv";
    auto silent = ffmpegArguments("ffmpeg", o, "");
    EXPECT_EQ(std::find(silent.begin(), silent.end(), "aac"), silent.end());
    EXPECT_NE(std::find(silent.begin(), silent.end(), "matroska"), silent.end());
    EXPECT_EQ(silent.back(), "file:demo.mkv");
}

TEST(RenderVideo, ProgramsAreFoundOnPathOnlyWhenExecutable) {
    fs::path dir = test::scratchFolder("render-path");
    std::ofstream(dir / "tool") << "#!/bin/sh\n";
    std::ofstream(dir / "plain") << "text\n";
    // The two files differ in their mode bits: existing in a PATH folder is not enough to be found
    // as a program.
    chmod((dir / "tool").c_str(), 0755);
    chmod((dir / "plain").c_str(), 0644);
    // The first folder does not exist, so the search has to pass over it and go on to the next.
    test::ScopedEnv path("PATH", "/nonexistent:" + dir.string());
    EXPECT_EQ(findProgram("tool"), (dir / "tool").string());
    EXPECT_EQ(findProgram("plain"), "");
    EXPECT_EQ(findProgram("absent"), "");
    fs::remove_all(dir);
}

// Two things are wrong at once, the missing ffmpeg and the missing demo; which of them the message
// names shows which check ran first.
TEST(RenderVideo, MissingFfmpegIsAClearErrorBeforeAnythingIsRendered) {
    fs::path dir = test::scratchFolder("render-noffmpeg");
    // PATH holds just the new scratch folder, so ffmpeg is not found even on a machine that has
    // it.
    test::ScopedEnv path("PATH", dir.string());
    ::testing::internal::CaptureStderr();
    // The demo does not even exist: the check comes first.
    int status = runRenderCommand({(dir / "missing.bin").string(), "--out", (dir / "x.mp4").string()});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("ffmpeg"), std::string::npos) << err;
    EXPECT_NE(err.find("apt-get install ffmpeg"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "x.mp4"));
    fs::remove_all(dir);
}

// The steps build on each other in the same folder: the scene text is found while it stands alone,
// with notes.txt ignored, and the data.bin added afterwards takes precedence over it.
TEST(RenderInput, FoldersStandForTheirDataFileOrTheirOnlySceneText) {
    fs::path dir = test::scratchFolder("render-folders");
    fs::create_directories(dir / "text");
    std::ofstream(dir / "text" / "scene.yaml") << "operators: []\n";
    std::ofstream(dir / "text" / "notes.txt") << "x\n";
    EXPECT_EQ(resolveSceneFile((dir / "text").string()), (dir / "text" / "scene.yaml").string());
    std::ofstream(dir / "text" / "data.bin") << "x";
    EXPECT_EQ(resolveSceneFile((dir / "text").string()), (dir / "text" / "data.bin").string());
    fs::create_directories(dir / "two");
    std::ofstream(dir / "two" / "a.yaml") << "operators: []\n";
    std::ofstream(dir / "two" / "b.yml") << "operators: []\n";
    // With two scene texts there is no telling which is meant, so the folder's path comes back
    // unchanged. The .yml file has to count as scene text as well, or a.yaml would be the only
    // candidate and be chosen.
    EXPECT_EQ(resolveSceneFile((dir / "two").string()), (dir / "two").string());
    // A path that is no folder is returned as given, even though no such file was made here; this
    // function does not report missing files.
    EXPECT_EQ(resolveSceneFile("plain.bin"), "plain.bin");
    fs::remove_all(dir);
}

} // namespace
