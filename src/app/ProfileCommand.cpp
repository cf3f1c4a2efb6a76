/*
 * Steps a demo to the first wanted frame, draws the wanted frames with a FrameProfiler installed,
 * and prints the means per operator. The order in runProfileCommand carries the result: measured
 * classes are switched on only around the load, the GL is questioned only once the renderer is
 * open, and the profiler is installed only after the warm-up. Operators are matched to their names
 * by address, so the demo inside the renderer has to live until summariseProfile has run. A stop
 * signal ends the work between two frames, and the frames finished by then are still reported.
 */
#include "app/ProfileCommand.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/ArgumentParsing.h"
#include "app/CommandOptions.h"
#include "app/ExitStatus.h"
#include "app/OfflineRenderer.h"
#include "app/OperatorProfile.h"
#include "app/SceneInput.h"
#include "app/StopSignal.h"
#include "authoring/SceneDecompiler.h"
#include "loader/OperatorFactory.h"
#include "loader/SceneLoader.h"
#include "platform/SdlLog.h"
#include "scenefile/SceneFormat.h"

namespace lantern {

// The defaults quoted here repeat the initial values in ProfileOptions (60 fps, 1280x720, 20 rows,
// quality 2); change both together.
const char* const kProfileUsage =
    "usage: lantern profile FILE [--at S | --from S --to S] [--fps N] [--size WxH]\n"
    "                       [--top N] [--json] [--timing sync|queries] [--quality Q] [--verbose]\n"
    "\n"
    "Draws frames without a display, with the player's own frame code, and reports\n"
    "for each operator the CPU time of its update and of its render or draw, and the\n"
    "GL work of what it drew. Timing is synchronised on a software rasteriser and\n"
    "where the GL has no timer queries: all GL work is finished (glFinish) at every\n"
    "operator boundary, so an operator's CPU time holds the GL work it issued and\n"
    "the own times add up to the frame; elsewhere a GL column comes from timer\n"
    "queries. The report says which.\n"
    "Times are the operator's own: what the operators it called took is theirs\n"
    "(the incl column adds it back). Rows are sorted by total = CPU + GL, in ms per\n"
    "frame, and named by the scene text's names, or for a data.bin by the names\n"
    "decompile gives. As with render, the frames before the first one profiled are\n"
    "stepped first without being measured.\n"
    "\n"
    "  FILE        a data.bin, scene text (.yaml), or a folder holding one\n"
    "  --at S      profile the frame at S seconds (the default: the frame at 0)\n"
    "  --from S    first frame's time in seconds; needs --to\n"
    "  --to S      end time: frames from + i / fps before it\n"
    "  --fps N     frames per second between --from and --to (default 60)\n"
    "  --size WxH  picture size (default 1280x720)\n"
    "  --top N     rows of the table (default 20; 0 lists every operator)\n"
    "  --json      the whole report as one JSON object on stdout\n"
    "  --quality Q 0 poor .. 4 ultra, as chosen in the setup dialog (default 2)\n"
    "  --timing M  sync: glFinish at every operator boundary; queries: GL timer\n"
    "              queries (threads of a software rasteriser add up in them)\n"
    "  --verbose   also print what SDL logs\n";

namespace {

// Mesa's software rasterisers: their timer queries add up the threads.
bool softwareGl() {
    // glGetString answers null without a current context, so this gives a meaningful result only
    // after the renderer has opened one. A null counts as hardware.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string name = renderer;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

} // namespace

bool parseProfileArguments(const std::vector<std::string>& args, ProfileOptions& options, bool& help,
                           std::string& error) {
    bool haveFile = false;
    const std::vector<CommandOption> rows = {
        secondsOption("--at", options.at),
        secondsOption("--from", options.from),
        secondsOption("--to", options.to),
        fpsOption(options.fps),
        sizeOption(options.width, options.height),
        CommandOption{"--top", "", true,
                      [&options](const std::string& v, std::string& error) {
                          long n;
                          // The order matters: n is uninitialised until parseInteger succeeds, and
                          // a negative n has to be refused before the cast to size_t would turn it
                          // into a huge count.
                          if (!parseInteger(v, n) || n < 0 || n > 1000000) {
                              error = "--top wants a number of rows from 0 (all) on, not '" + v + "'";
                              return false;
                          }
                          options.top = size_t(n);
                          return true;
                      }},
        switchOption("--json", options.json),
        qualityOption(options.quality),
        CommandOption{"--timing", "", true,
                      [&options](const std::string& v, std::string& error) {
                          // Without --timing the optional stays empty, and that is what lets
                          // runProfileCommand choose by the GL it finds. CpuOnly cannot be asked
                          // for here.
                          if (v == "sync") {
                              options.timing = ProfileTiming::Synchronised;
                          } else if (v == "queries") {
                              options.timing = ProfileTiming::TimerQueries;
                          } else {
                              error = "--timing wants sync or queries, not '" + v + "'";
                              return false;
                          }
                          return true;
                      }},
        switchOption("--verbose", options.verbose),
    };
    if (!parseCommandOptions(args, rows, options.file, haveFile, help, error)) return false;
    // Help returns ahead of the checks below, so `profile --help` without a FILE is not an error.
    if (help) return true;
    if (!haveFile) {
        error = "which demo? give FILE";
        return false;
    }
    if (options.at && (options.from || options.to)) {
        error = "--at profiles one frame: give it without --from and --to";
        return false;
    }
    if (options.from.has_value() != options.to.has_value()) {
        error = "--from and --to go together";
        return false;
    }
    // With --at, or with no time at all, there is no span to check. Past the test above a `from`
    // implies a `to`, which runProfileCommand relies on when it dereferences both.
    return !options.from || checkSpan(*options.from, options.to, error);
}

namespace {

// For a demo that could not be opened. Usage errors take another path, with the usage text and
// kExitUsage.
int fail(const std::string& message) {
    printError("profile: " + message);
    return kExitBadInput;
}

// Name and item id of every main-section operator: the name the scene
// text gives it, else the one decompile derives (cube1 is the first Cube).
// A scene whose names cannot be read is still profiled, by item id.
std::unordered_map<const Operator*, OperatorIdentity> identify(const Demo& demo, const std::string& file) {
    // Indexed by item id. Ids start at 1, so slot 0 stays unused and the vector is one longer than
    // the item count.
    std::vector<std::string> names(size_t(demo.itemCount()) + 1);
    try {
        SceneInput input = readSceneInput(resolveSceneFile(file));
        DerivedNames derived = deriveNames(parseScene(inflateSceneBytes(input.compressed).span()));
        // derived.main counts from 0 and ids from 1, so entry 0 names item 1. Both bounds are
        // tested because the file is read afresh here and need not agree with the loaded demo.
        for (size_t i = 0; i < derived.main.size() && i + 1 < names.size(); ++i)
            names[i + 1] = derived.main[i];
        // Comes after the derived names so that a name from the scene text replaces them. Ids
        // outside the demo are passed over.
        for (const auto& [name, id] : input.names)
            if (id > 0 && size_t(id) < names.size()) names[size_t(id)] = name;
    } catch (const std::exception&) {
        // It loaded a moment ago; without names the item ids still tell.
    }
    std::unordered_map<const Operator*, OperatorIdentity> out;
    // The keys are addresses of the demo's own operators, the same kind of key the profiler's
    // tallies use. Ids without an operator get no entry.
    for (int32_t id = 1; id <= demo.itemCount(); ++id)
        if (const Operator* op = demo.item(id)) out[op] = {names[size_t(id)], id};
    return out;
}

} // namespace

int runProfileCommand(const std::vector<std::string>& args) {
    ProfileOptions options;
    bool help = false;
    std::string error;
    if (!parseProfileArguments(args, options, help, error)) {
        printError("profile: " + error);
        std::fputs(kProfileUsage, stderr);
        return kExitUsage;
    }
    if (help) {
        std::fputs(kProfileUsage, stdout);
        return kExitOk;
    }
    setSdlLogVerbose(options.verbose);

    RenderOptions render;
    render.file = options.file;
    render.width = options.width;
    render.height = options.height;
    render.quality = options.quality;
    render.fps = options.fps;

    ProfileReport report;
    report.file = options.file;
    report.width = options.width;
    report.height = options.height;
    int64_t frames = 1;
    if (options.from) {
        // The report shows the time really drawn, not the one typed: at 60 fps `--from 1.004`
        // snaps to frame 60, which is 1.0 s. `--from 1 --to 2` then counts 120 - 60 = 60 frames.
        report.from = renderFrameTime(*options.from, 0, options.fps);
        report.to = *options.to;
        frames = renderFrameCount(*options.from, *options.to, options.fps);
    } else {
        report.from = report.to = options.at.value_or(0.0);
    }

    // Before SDL starts, which would swallow both signals.
    installStopSignals(StopMode::AtFrameBoundary);
    OfflineRenderer renderer;
    // Only this load makes the measured classes.
    setProfiledOperators(true);
    const bool opened = renderer.open(render, error);
    setProfiledOperators(false);
    if (!opened) return fail(error);
    stopAtFrameBoundariesFromNow();

    // The frames before the first one profiled are stepped unmeasured, so
    // that the profiled ones are the frames `render` draws.
    const int64_t first = options.at     ? gridFramesBefore(*options.at, options.fps)
                          : options.from ? renderFirstFrame(*options.from, options.fps)
                                         : 0;
    // The callback is how a stop signal gets into the stepping. An incomplete warm-up leaves no
    // frame to report, so the command ends without a report.
    if (first > 0 && !renderer.warmUp(first, options.fps, [] { return !stopSignal(); }).complete) {
        std::fprintf(stderr, "lantern: profile stopped by %s while warming up; nothing measured\n",
                     stopSignalName(stopSignal()));
        return stopExitStatus(stopSignal());
    }

    // Needs the context that renderer.open made. FrameProfiler leaves this check to its caller.
    const bool queries = loadGlTimerQueries();
    ProfileTiming timing = options.timing ? *options.timing
                           : !queries     ? ProfileTiming::Synchronised
                           : softwareGl() ? ProfileTiming::Synchronised
                                          : ProfileTiming::TimerQueries;
    // Reached only when queries were asked for by name: the automatic choice above takes
    // TimerQueries only if they were loaded.
    if (timing == ProfileTiming::TimerQueries && !queries) {
        std::fputs("lantern: profile: this GL has no timer queries; timing synchronised instead\n", stderr);
        timing = ProfileTiming::Synchronised;
    }
    // Reads and parses the scene file a second time, so it is done before the measured loop
    // starts.
    const auto identities = identify(*renderer.demo(), options.file);

    FrameProfiler profiler(timing, nullptr);
    // Installed only now, so that the warm-up frames leave no trace in the tallies.
    setOperatorProfiler(&profiler);
    // The signal is tested between frames, so each beginFrame gets its endFrame and no half frame
    // enters the sums.
    for (int64_t i = 0; i < frames && !stopSignal(); ++i) {
        // A span is drawn on the frame grid, while --at draws the exact time given, even if it
        // falls between two grid frames.
        const float t = options.from ? renderFrameTime(*options.from, i, options.fps) : float(report.from);
        profiler.beginFrame();
        renderer.renderFrame(t);
        profiler.endFrame();
    }
    // The global pointer has to be cleared before `profiler` goes out of scope, or later operator
    // calls would reach a dead object. The queries are then deleted while the renderer and its
    // context still exist.
    setOperatorProfiler(nullptr);
    profiler.release();

    summariseProfile(profiler, identities, report);
    // After a stop the span ends at the first frame not drawn: 30 frames from 1 s at 60 fps give
    // (60 + 30) / 60 = 1.5 s. This has to follow summariseProfile, since report.frames is not
    // filled before it. With no frame drawn the requested end stays.
    if (stopSignal() && report.frames > 0 && options.from)
        report.to = renderFrameTime(*options.from, report.frames, options.fps);
    std::fputs(options.json ? formatProfileJson(report).c_str()
                            : formatProfileText(report, options.top).c_str(),
               stdout);
    // The report is already printed; this adds the note and the exit status. A signal that comes
    // after the last frame ends up here too, with both counts equal.
    if (stopSignal()) {
        std::fprintf(stderr,
                     "lantern: profile stopped by %s after %lld of %lld frames; the report covers them\n",
                     stopSignalName(stopSignal()), (long long)report.frames, (long long)frames);
        return stopExitStatus(stopSignal());
    }
    return kExitOk;
}

} // namespace lantern
