/*
 * Turns the arguments of `play` into one PlayOptions and hands it to runPlayer, whose result is
 * returned unchanged. parsePlayArguments builds a table of option rows whose callbacks write
 * straight into the caller's options, lets parseCommandOptions run it, and then derives two
 * decisions from what was given: whether the setup dialog appears and whether the quality level is
 * to be measured. runPlayCommand settles usage errors and help before the player is started.
 * runDefaultPlayer skips the parsing and starts from the defaults of PlayOptions itself.
 */
#include "app/PlayCommand.h"

#include <cstdio>

#include "app/CommandOptions.h"
#include "app/ExitStatus.h"
#include "platform/MessageBox.h"
#include "platform/SdlLog.h"

namespace lantern {

namespace {

// Goes to stderr after a usage error and to stdout for --help. Nothing ties this text to the
// option table in parsePlayArguments, so an option added, renamed or given another default there
// has to be changed here by hand.
const char* kPlayUsage = "usage: lantern play [FILE] [--music F] [--no-music] [--no-dialog] [--size WxH]\n"
                         "                    [--windowed|--fullscreen] [--aspect W:H] [--quality 0-4]\n"
                         "                    [--samples 0|2|4] [--start S | --seek S] [--stats] [--watch]\n"
                         "                    [--verbose]\n"
                         "\n"
                         "Plays a demo in a window, in step with its soundtrack.\n"
                         "\n"
                         "  FILE          a data.bin, a folder holding one, or scene text (.yaml)\n"
                         "                (default: data.bin)\n"
                         "  --music F     the soundtrack (default: tamblor_-_quisset.mp3 beside FILE)\n"
                         "  --no-music    run on the system clock without a soundtrack\n"
                         "  --no-dialog   skip the setup dialog (so does any option below)\n"
                         "  --size WxH    output size in pixels (default 1024x768)\n"
                         "  --windowed    play in a window (the default when options are given)\n"
                         "  --fullscreen  switch the display to the output size\n"
                         "  --aspect W:H  aspect ratio the demo composes for, or a number (default 4:3)\n"
                         "  --quality Q   0 poor .. 4 ultra; without it (and without the dialog)\n"
                         "                the first frames are drawn at each level and the highest\n"
                         "                whose median frame holds the display's rate is taken\n"
                         "  --samples N   off-screen multisampling: 0, 2 or 4 (default 2)\n"
                         "  --start S     start S seconds into the music, with the operators that\n"
                         "                remember earlier frames (Pid, ArrayFIFO) fresh\n"
                         "  --seek S      start S seconds into the music as if played from 0: the\n"
                         "                frames before S are stepped at 60 fps without drawing\n"
                         "                (a few ms per second of demo) with the music's sample\n"
                         "                windows, so Pid, ArrayFIFO and the spectrum history are\n"
                         "                where playing from 0 leaves them\n"
                         "  --stats       at the end, print the number of frames, the frame time's\n"
                         "                median, 95th percentile and maximum, and the load time\n"
                         "  --watch       scene text only: when the text or a file it names (PNG, OBJ,\n"
                         "                text) changes, compile it again and swap it in at the next\n"
                         "                frame, keeping the music and the time; prints 'reloaded in N ms',\n"
                         "                or the compiler's error (file:line:column) while the previous\n"
                         "                version plays on\n"
                         "  --verbose     also print what SDL and the display libraries log\n"
                         "\n"
                         "Keys: Escape quits, Right and Left move the music by one second; a seek\n"
                         "steps the frames in between as --seek does (back: again from 0), giving up\n"
                         "with a note after 3 s of stepping.\n";

} // namespace

// The callbacks write as the arguments are read, so after a false return `options` may already
// hold some of the values and should not be played.
bool parsePlayArguments(const std::vector<std::string>& args, PlayOptions& options, bool& help,
                        std::string& error) {
    bool haveFile = false;
    bool noDialog = false, qualityGiven = false;
    // Choices given on the command line stand for themselves: a window
    // unless --fullscreen is asked for.
    options.settings.fullScreen = false;
    // Makes the row for --start or --seek. Both write the same startSeconds and differ only in
    // warmUpStart, so the two always describe one start: if both options are applied, the later
    // one decides both values.
    auto start = [&options](const char* name, bool warmUp) {
        CommandOption row = secondsOption(name, options.startSeconds);
        // The init-capture copies the parser that secondsOption made before row.apply is replaced.
        // Capturing `row` by reference instead would leave the callback pointing at a local that
        // is gone once the row is returned, and calling itself through it.
        row.apply = [apply = row.apply, &options, warmUp](const std::string& v, std::string& error) {
            // A value that does not parse leaves warmUpStart as it was.
            if (!apply(v, error)) return false;
            options.warmUpStart = warmUp;
            return true;
        };
        return row;
    };
    // --windowed and --fullscreen set one flag to opposite values, so the one applied last wins
    // and giving both is no error here.
    auto screenMode = [&options](const char* name, bool full) {
        return CommandOption{name, "", false, [&options, full](const std::string&, std::string&) {
                                 options.settings.fullScreen = full;
                                 return true;
                             }};
    };
    const std::vector<CommandOption> rows = {
        musicOption(options.musicPath),
        switchOption("--no-music", options.noMusic),
        switchOption("--stats", options.stats),
        switchOption("--watch", options.watch),
        switchOption("--verbose", options.verbose),
        switchOption("--no-dialog", noDialog),
        sizeOption(options.settings.width, options.settings.height),
        screenMode("--windowed", false),
        screenMode("--fullscreen", true),
        aspectOption(options.settings.aspectRatio),
        CommandOption{"--quality", "", true,
                      [&options, &qualityGiven](const std::string& v, std::string& error) {
                          // Notes that the user chose a level, which the value alone cannot tell:
                          // a given level may equal the default. The parsing is borrowed from a
                          // temporary qualityOption row bound to the same setting.
                          qualityGiven = true;
                          return qualityOption(options.settings.quality).apply(v, error);
                      }},
        samplesOption(options.settings.samples),
        start("--start", false),
        start("--seek", true),
    };
    int matched = 0;
    if (!parseCommandOptions(args, rows, options.dataPath, haveFile, help, error, &matched)) return false;
    // `--size 800x600` alone makes matched 1: no dialog, and the level is measured. Adding
    // `--quality 3` makes it 2 and keeps level 3 unmeasured. With matched at 0 the dialog is shown
    // and nothing is measured.
    options.showDialog = matched == 0;
    // Without the dialog and without --quality the player measures.
    options.chooseQuality = !options.showDialog && !qualityGiven;
    return true;
}

int runPlayCommand(const std::vector<std::string>& args) {
    PlayOptions options;
    bool help = false;
    std::string error;
    if (!parsePlayArguments(args, options, help, error)) {
        printError(error);
        std::fputs(kPlayUsage, stderr);
        return kExitUsage;
    }
    if (help) {
        std::fputs(kPlayUsage, stdout);
        return kExitOk;
    }
    // Set before runPlayer, so that it already holds for whatever is logged while the player
    // starts up.
    setSdlLogVerbose(options.verbose);
    return runPlayer(options);
}

// Does not pass through parsePlayArguments, so the settings made there (fullScreen, showDialog,
// chooseQuality) keep the initial values of PlayOptions. A default changed in the parser does not
// reach this path.
int runDefaultPlayer() {
    setMessageBoxesEnabled(true);
    PlayOptions options;
    return runPlayer(options);
}

} // namespace lantern
