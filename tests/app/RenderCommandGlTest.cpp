// `lantern render` from the command line, end to end: where the default
// end lies (the music's end or the player's end time, the earlier), and
// starts past it refused before any warm-up.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CommandRunFixture.h"
#include "app/CommandLine.h"
#include "app/Driver.h"
#include "app/OfflineRenderer.h"
#include "app/SceneInput.h"
#include "core/ValueOperators.h"

using lantern::kSoundtrackName;
using lantern::test::runLantern;

namespace {

namespace fs = std::filesystem;

// A folder with a scene whose one clip clears the window until 100 s, and
// a tone of `musicSeconds` as its soundtrack (none for 0).
class RenderFolder {
  public:
    // The process id in the folder name keeps test programs that run at the same time apart, and
    // clearing it first drops what an earlier process with the same id may have left. Within one
    // process the name must differ for each live folder, or the second constructor empties the
    // first one's folder.
    explicit RenderFolder(const std::string& name, double musicSeconds) {
        dir_ = fs::temp_directory_path() / ("lantern-render-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "scene.yaml")
            << "operators:\n"
               "  - {type: RenderTarget, name: screen, clearFlags: 3, clearColor: "
               "\"#336699ff\"}\n"
               "tracks:\n"
               "  - clips:\n"
               "      - {target: screen, start: 0, end: 100}\n";
        // Without a soundtrack the last clip sets the demo's end, which is where the 100.000 s in
        // the silent case comes from.
        if (musicSeconds > 0) {
            const fs::path wav = dir_ / "tone.wav";
            // Mono at a low rate keeps a long tone quick to make and decode.
            const std::string cmd = "sox -n -r 8000 -c 1 -b 16 '" + wav.string() + "' synth " +
                                    std::to_string(musicSeconds) +
                                    " sine 441 vol 0.3 && lame --quiet -b 32 '" + wav.string() + "' '" +
                                    (dir_ / kSoundtrackName).string() + "'";
            // A constructor cannot hold an ASSERT, so a failing sox or lame marks the test as
            // failed but lets it run on without the soundtrack; later failures about the end time
            // may then be mere consequences. The && keeps lame from running on a tone that sox did
            // not finish.
            EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }
    ~RenderFolder() { fs::remove_all(dir_); }
    std::string scene() const { return (dir_ / "scene.yaml").string(); }
    fs::path path(const std::string& name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

// The three folders reach the three possible ends: 2 s of music, 232 s of music cut at the
// player's 231 s, and no music, where the clip's end at 100 s counts.
TEST(RenderEnd, AStartPastTheDemosEndIsRefusedBeforeWarmingUp) {
    RenderFolder shortMusic("short", 2.0);
    RenderFolder longMusic("long", 232.0);
    RenderFolder silent("silent", 0);
    struct Case {
        const RenderFolder& folder;
        std::vector<std::string> args;
        const char* message;
    };
    // The end itself is already too late: --from 2 and --from 231 are refused at ends of exactly
    // 2.000 s and 231.000 s. The 1e308 case is a finite number that would overflow any frame count
    // made from it, so the refusal has to come before such a conversion.
    const Case cases[] = {
        {shortMusic,
         {"--from", "60"},
         "--from 60 s lies past the demo's end at 2.000 s (the end of the music)"},
        {shortMusic,
         {"--from", "2"},
         "--from 2 s lies past the demo's end at 2.000 s (the end of the music)"},
        {shortMusic,
         {"--at", "1e308"},
         "--at 1e+308 s lies past the demo's end at 2.000 s (the end of the music)"},
        {longMusic,
         {"--from", "231"},
         "--from 231 s lies past the demo's end at 231.000 s (the player's end time)"},
        {silent,
         {"--at", "150"},
         "--at 150 s lies past the demo's end at 100.000 s (the end of the last clip)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // A single time writes one PNG, while a span needs a path with a frame number in it; the
        // wrong kind of path would fail for another reason than the one tested.
        const bool one = c.args[0] == "--at";
        const fs::path out = c.folder.path(one ? "one.png" : "frames");
        std::vector<std::string> args{"render", c.folder.scene(),
                                      "--size", "16x16",
                                      "--out",  one ? out.string() : (out / "%03d.png").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string stdoutText, err;
        EXPECT_EQ(runLantern(args, &stdoutText, &err), 1);
        // The whole of stderr is compared, so an extra warning or a second error line fails the
        // case too.
        EXPECT_EQ(err, std::string("lantern: render: ") + c.message + "\n");
        // Nothing stepped, nothing written.
        EXPECT_EQ(stdoutText.find("warmed up"), std::string::npos) << stdoutText;
        // For a sequence this is the folder of the frames, so not even the output folder may have
        // been made.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(RenderEnd, TheDefaultEndIsTheEarlierOfTheMusicsEndAndThePlayersEndTime) {
    RenderFolder longMusic("longend", 232.0);
    // 230.95 s at 20 fps is frame 4619; frames end before 231 s (frame
    // 4620), not at the music's end of 232 s.
    std::string out, err;
    // Were the music's end used, frames 4619 to 4639 would be written, 21 instead of one. The
    // files are numbered from 0 within the span and not by their place on the grid, so the one
    // frame is 00000.png.
    ASSERT_EQ(runLantern({"render", longMusic.scene(), "--size", "16x16", "--fps", "20", "--from", "230.95",
                          "--out", longMusic.path("frames/%05d.png").string()},
                         &out, &err),
              0)
        << err;
    EXPECT_TRUE(fs::exists(longMusic.path("frames/00000.png")));
    EXPECT_FALSE(fs::exists(longMusic.path("frames/00001.png")));
    EXPECT_NE(out.find("wrote 1 frames"), std::string::npos) << out;

    // The expected text spans a line break and its indentation, so rewrapping this part of the
    // help breaks the test.
    ASSERT_EQ(runLantern({"render", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("but at most 231 s, where the player stops:\n              the earlier of the two"),
              std::string::npos)
        << out;
}

// The dialog's choices reach the demo's settings operators as play hands
// them over; without them, the defaults and the picture's aspect ratio.
TEST(RenderSettings, QualitySamplesAndAspectReachTheDemo) {
    // Opening the file again replaces the scene that RenderFolder wrote. The operators start at
    // -1, which no case expects, so a setting that does not arrive cannot pass by chance.
    RenderFolder folder("settings", 0);
    std::ofstream(folder.scene()) << "operators:\n"
                                     "  - {type: FloatOperator, name: samples, value: -1}\n"
                                     "  - {type: FloatOperator, name: aspect, value: -1}\n"
                                     "  - {type: FloatOperator, name: msLinear, value: -1}\n"
                                     "  - {type: FloatOperator, name: quality, value: -1}\n"
                                     "  - {type: FloatOperator, name: vertexTextures, value: -1}\n"
                                     "  - {type: ArrayConstant, name: audio, count: 16}\n"
                                     "  - {type: RenderTarget, name: screen, clearFlags: 3}\n"
                                     "settings:\n"
                                     "  samples: samples\n"
                                     "  aspectRatio: aspect\n"
                                     "  msLinear: msLinear\n"
                                     "  quality: quality\n"
                                     "  vertexTextures: vertexTextures\n"
                                     "  audioTarget: audio\n";
    // The scene is read a second time just for its table of names. The lookup below relies on the
    // renderer giving the same item numbers to the same file.
    const lantern::SceneInput input = lantern::readSceneInput(folder.scene());
    struct Case {
        std::vector<std::string> args;
        float samples, aspect, quality;
    };
    // With no options the aspect ratio is that of the picture, 320 / 180. The other two cases ask
    // for a different shape than the picture's, once as a ratio and once as a plain number, so an
    // ignored option would show.
    const Case cases[] = {
        {{}, 2, 320.0f / 180.0f, 2},
        {{"--quality", "4", "--samples", "4", "--aspect", "4:3"}, 4, 4.0f / 3.0f, 4},
        {{"--quality", "0", "--samples", "0", "--aspect", "2.5"}, 0, 2.5f, 0},
    };
    for (const Case& c : cases) {
        // The parser insists on --out, but the test stops after opening the demo and never asks
        // for x.png to be written. The subcommand's name is left out because the parser takes just
        // what follows it.
        std::vector<std::string> args{folder.scene(), "--out", "x.png", "--at", "0", "--size", "320x180"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        lantern::RenderOptions options;
        bool help;
        std::string error;
        ASSERT_TRUE(lantern::parseRenderArguments(args, options, help, error)) << error;
        lantern::OfflineRenderer renderer;
        ASSERT_TRUE(renderer.open(options, error)) << error;
        // ASSERT cannot be used where a value is returned, so a wrong operator type is noted by
        // EXPECT and -1 handed back, which also fails the comparison. A name missing from the
        // scene throws from at().
        auto value = [&](const char* name) {
            auto* op = dynamic_cast<lantern::FloatOperator*>(renderer.demo()->item(input.names.at(name)));
            EXPECT_NE(op, nullptr) << name;
            return op ? op->getValue() : -1.0f;
        };
        EXPECT_EQ(value("samples"), c.samples);
        EXPECT_EQ(value("aspect"), c.aspect);
        EXPECT_EQ(value("quality"), c.quality);
        // No case passes an option for this one, so the same value is expected each time.
        EXPECT_EQ(value("msLinear"), 1.0f);
    }
}

// An ffmpeg that dies of a signal is reported with it, and the empty video
// it left is removed.
TEST(RenderFailures, AKilledFfmpegIsNamedWithItsSignal) {
    RenderFolder folder("ffmpeg", 0);
    const fs::path bin = folder.path("bin");
    fs::create_directories(bin);
    // Creates its output, as ffmpeg does, then is killed.
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n"
                                     "for a; do last=$a; done\n"
                                     ": > \"${last#file:}\"\n"
                                     "kill -KILL $$\n";
    // The program search takes executable files only. The stream that wrote the script was a
    // temporary and is closed by now, so the script is complete on disk before it is run.
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    // The value is copied into a string because a later setenv may invalidate the pointer from
    // getenv. With PATH cut down to this one folder an installed ffmpeg cannot be picked up; the
    // script still works, as it needs just the shell's own commands and names /bin/sh in full.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", bin.c_str(), 1);
    std::string out, err;
    // The status is kept rather than checked on the spot, so that PATH is put back before any
    // check.
    const int status = runLantern({"render", folder.scene(), "--size", "16x16", "--fps", "10", "--to", "5",
                                   "--out", folder.path("x.mp4").string()},
                                  &out, &err);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("(killed by signal 9 (SIGKILL))"), std::string::npos) << err;
    // A process ended by a signal has no exit status, so the message must not speak of one.
    EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
    // The script did create this file, so its absence shows that the command removed it.
    EXPECT_FALSE(fs::exists(folder.path("x.mp4")));
}

// A PNG that cannot be written whole (here: past the file size limit) is
// reported and not left behind half written.
TEST(RenderFailures, AFailedWriteLeavesNoFile) {
    RenderFolder folder("full", 0);
    const fs::path png = folder.path("frame.png");
    // The file size limit holds for a whole process and could not be raised again without
    // privileges, so it is set in a child and the test program keeps its own.
    const pid_t child = ::fork();
    if (child == 0) {
        // By default this signal ends the process at the limit. Ignored, it lets the write fail
        // with an error instead, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 100 bytes, so the 64x64 picture has to make a PNG
        // larger than that, or the write would succeed.
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<std::string> args{"lantern", "render", folder.scene(), "--size",    "64x64",
                                      "--at",    "1",      "--out",        png.string()};
        // These pointers lead into the strings of args, which must stay unchanged while the
        // command runs. The child leaves by _exit so that it neither runs the test program's exit
        // handlers nor flushes output buffers copied by the fork.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        ::_exit(lantern::runCommandLine(int(argv.size()), argv.data()));
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    // The exit status means something only after a normal exit; a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_FALSE(fs::exists(png));
}

// Two seconds at 10 fps are 20 frames, so a tenth of the work is two frames and the first report
// is due at frame 2.
TEST(RenderProgressLog, ARenderIntoALogSaysHowFarItIs) {
    RenderFolder silent("log", 0);
    std::string out, err;
    // Captured, stdout is a file, as in a log.
    ASSERT_EQ(runLantern({"render", silent.scene(), "--size", "16x16", "--fps", "10", "--to", "2", "--out",
                          silent.path("frames/%02d.png").string()},
                         &out, &err),
              0)
        << err;
    for (const char* tenth : {"frame 2 of 20 (10 %)", "frame 10 of 20 (50 %)", "frame 20 of 20 (100 %)"})
        EXPECT_NE(out.find(std::string("lantern: ") + tenth + ", "), std::string::npos) << out;
    EXPECT_NE(out.find("wrote 20 frames"), std::string::npos) << out;
}

} // namespace
