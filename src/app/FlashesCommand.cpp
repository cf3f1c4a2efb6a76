/*
 * Checks a demo for flashes from the command line: the arguments become render options, the
 * offline renderer draws the span frame by frame, and each picture goes straight to the analyser.
 * Only after the last frame, or a stop signal, are the failing seconds worked out and reported as
 * a table, JSON or both. The exit status carries the verdict, so scripts can rely on it. The order
 * of the set-up matters: signals first, then opening the demo, then stepping up to the start.
 */
#include "app/FlashesCommand.h"

#include <cstdio>
#include <fstream>

#include "app/ArgumentParsing.h"
#include "app/CommandLine.h"
#include "app/CommandOptions.h"
#include "app/FlashAnalysis.h"
#include "app/OfflineRenderer.h"
#include "app/RenderArguments.h"
#include "app/RenderProgress.h"
#include "app/StopSignal.h"
#include "platform/Terminal.h"

namespace lantern {

// The defaults and limits in this text are written by hand; a change to FlashesOptions or
// FlashRules has to be repeated here.
const char* const kFlashesUsage =
    "usage: lantern flashes FILE [--from S] [--to S] [--size WxH] [--fps N]\n"
    "                       [--quality Q] [--music F | --no-music] [--json PATH]\n"
    "\n"
    "Renders a demo without a display, as 'lantern render' does, and checks every\n"
    "frame for flashes that can harm viewers with photosensitive epilepsy: it lists\n"
    "each second in which some one-second period holds more than three general\n"
    "flashes or more than three red flashes, and exits with status 1 when there is\n"
    "one (0 when there is none).\n"
    "\n"
    "A general flash is a pair of opposing changes of relative luminance of at\n"
    "least 0.1 where the darker state is below 0.8; a red flash a pair of opposing\n"
    "changes of at least 20 in the red value (R - G - B) x 320 of a saturated red\n"
    "(R / (R + G + B) >= 0.8, linear colour). Either counts when at least a quarter\n"
    "of the picture changes together.\n"
    "\n"
    "  FILE        a data.bin, scene text (.yaml), or a folder holding one\n"
    "  --from S    start at the frame nearest to S seconds (default 0), after\n"
    "              stepping the frames before it as 'lantern render' does\n"
    "  --to S      end time (default: the end of the music, else of the last clip)\n"
    "  --size WxH  the picture analysed (default 320x180: the rules are about\n"
    "              shares of the picture, which a small one measures as well)\n"
    "  --fps N     frames per second (default 60, a display's rate: a flash of one\n"
    "              or two frames at 60 Hz is lost or merged at a lower rate)\n"
    "  --quality Q the setup dialog's quality, 0 poor .. 4 ultra (default 2), which\n"
    "              sizes the demo's own targets: 0 checks a small picture faster\n"
    "  --music F   the soundtrack (default: tamblor_-_quisset.mp3 beside FILE)\n"
    "  --no-music  no soundtrack: no sample windows\n"
    "  --json PATH also write the report as JSON, every transition included;\n"
    "              '-' writes it to stdout instead of the table\n";

bool parseFlashesArguments(const std::vector<std::string>& args, FlashesOptions& options, bool& help,
                           std::string& error) {
    bool haveFile = false;
    // The rows hold references into `options`, so values are stored there while the arguments are
    // parsed, and a failed parse can leave some of them set.
    const std::vector<CommandOption> rows = {
        secondsOption("--from", options.from),
        secondsOption("--to", options.to),
        sizeOption(options.width, options.height),
        fpsOption(options.fps),
        CommandOption{"--quality", "", true,
                      [&options](const std::string& v, std::string& error) {
                          // Parsed into a local first, so `options.quality` stays empty unless a
                          // valid level was given; empty means the player's default.
                          int32_t level = 2;
                          if (!qualityOption(level).apply(v, error)) return false;
                          options.quality = level;
                          return true;
                      }},
        musicOption(options.music),
        switchOption("--no-music", options.noMusic),
        CommandOption{"--json", "", true,
                      [&options](const std::string& v, std::string& error) {
                          // An empty name is refused because an empty `json` later means that no
                          // JSON was asked for.
                          options.json = v;
                          if (!v.empty()) return true;
                          error = "--json needs a file name, or - for stdout";
                          return false;
                      }},
    };
    if (!parseCommandOptions(args, rows, options.file, haveFile, help, error)) return false;
    // Help comes before the remaining checks, so that --help works without FILE.
    if (help) return true;
    // A second of frames is what the flash rules count over.
    if (options.fps < 1) {
        error = "--fps wants frames per second from 1 to 1000 for a flash check";
        return false;
    }
    if (!haveFile) {
        error = "which demo? give FILE";
        return false;
    }
    return checkMusicChoice(options.music, options.noMusic, error) &&
           checkSpan(options.from, options.to, error);
}

namespace {

// Gives status 1, the same as a demo with too many flashes; the message on stderr tells the two
// apart.
int fail(const std::string& message) {
    printError("flashes: " + message);
    return kExitBadInput;
}

} // namespace

// Returns 0 when no second fails, 1 for a failing second or an error, 2 for wrong usage, and the
// signal's own status when stopped.
int runFlashesCommand(const std::vector<std::string>& args) {
    FlashesOptions options;
    bool help = false;
    std::string error;
    if (!parseFlashesArguments(args, options, help, error)) {
        printError("flashes: " + error);
        std::fputs(kFlashesUsage, stderr);
        return kExitUsage;
    }
    if (help) {
        std::fputs(kFlashesUsage, stdout);
        return kExitOk;
    }

    // Before SDL starts, which would swallow both signals.
    installStopSignals(StopMode::AtFrameBoundary);
    RenderOptions render;
    render.file = options.file;
    render.music = options.music;
    render.noMusic = options.noMusic;
    render.fps = options.fps;
    render.width = options.width;
    render.height = options.height;
    render.quality = options.quality;
    // The start is moved onto the frame grid, and later times build on the moved value: --from
    // 1.01 at 60 fps is 60.6 frames, so frame 61, or 1.0167 s.
    const int64_t first = renderFirstFrame(options.from, options.fps);
    render.from = double(first) / options.fps;
    OfflineRenderer renderer;
    if (!renderer.open(render, error)) return fail(error);
    // The default end comes from the opened demo, so this has to follow open().
    const double to = options.to ? *options.to : renderer.defaultEnd();
    const int64_t frames = renderFrameCount(render.from, to, options.fps);
    if (frames <= 0) {
        char span[96];
        std::snprintf(span, sizeof span, "nothing to check between %.3f s and %.3f s; give --to", render.from,
                      to);
        return fail(span);
    }
    // The callback is asked whether to go on, so a signal can end a long warm-up. No frame has
    // been analysed by then, and the command leaves without a report.
    if (first > 0 && !renderer.warmUp(first, options.fps, [] { return !stopSignal(); }).complete) {
        std::fprintf(stderr, "\nlantern: flashes stopped by %s while warming up\n",
                     stopSignalName(stopSignal()));
        return stopExitStatus(stopSignal());
    }

    // Starting the analyser at the moved start makes its transition times those of the demo's
    // timeline, not of the checked span.
    FlashAnalyzer analyzer(options.width, options.height, options.fps, render.from);
    // The report goes to stdout (and may be JSON there): the progress goes
    // to stderr, live on a terminal, a line every tenth in a log.
    RenderProgress progress(frames, isTerminal(stderr) ? stderr : nullptr,
                            isTerminal(stderr) ? nullptr : stderr);
    // The signal is looked at between frames, so a frame once begun is both drawn and analysed.
    for (int64_t i = 0; i < frames && !stopSignal(); ++i) {
        analyzer.addFrame(renderer.renderFrame(renderFrameTime(render.from, i, options.fps)).data());
        progress.frameDone(i + 1);
    }
    // A stopped check reports the frames it saw, and says that it stopped.
    const double end = render.from + double(analyzer.frames()) / options.fps;
    const std::vector<FlashSecond> failing = analyzer.failingSeconds();
    // With '-' the table is left out, so that stdout holds nothing but JSON for the program
    // reading it.
    if (options.json != "-")
        std::fputs(formatFlashTable(analyzer, failing, render.from, end).c_str(), stdout);
    if (!options.json.empty()) {
        const std::string json = formatFlashJson(analyzer, failing, options.file, render.from, end);
        if (options.json == "-") {
            std::fputs(json.c_str(), stdout);
        } else {
            // Binary mode keeps the line ends as they are on every platform.
            std::ofstream out(options.json, std::ios::binary);
            out << json;
            // Closed before the test, because a write error may show only when the buffered text
            // is flushed.
            out.close();
            if (!out) return fail(options.json + ": cannot write the report");
        }
    }
    // Flushed before anything more goes to stderr, so the report comes first where both streams
    // end up in one place.
    std::fflush(stdout);
    // Tested before the verdict: a stopped check returns the signal's status even when the frames
    // it saw held failing seconds, and never passes as a complete one.
    if (stopSignal()) {
        std::fprintf(stderr, "lantern: flashes stopped by %s after %lld of %lld frames\n",
                     stopSignalName(stopSignal()), (long long)analyzer.frames(), (long long)frames);
        return stopExitStatus(stopSignal());
    }
    return failing.empty() ? kExitOk : kExitBadInput;
}

} // namespace lantern
