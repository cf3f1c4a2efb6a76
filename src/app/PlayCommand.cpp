#include "app/PlayCommand.h"

#include "app/ArgumentParsing.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/CommandLine.h"
#include "platform/MessageBox.h"

namespace lantern {

namespace {

const char* kPlayUsage = "usage: lantern play [FILE] [--music F] [--no-music] [--no-dialog] [--size WxH]\n"
                         "                    [--windowed|--fullscreen] [--aspect W:H] [--quality 0-4]\n"
                         "                    [--samples 0|2|4] [--start S | --seek S] [--stats] [--watch]\n"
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
                         "\n"
                         "Keys: Escape quits, Right and Left move the music by one second; a seek\n"
                         "steps the frames in between as --seek does (back: again from 0), giving up\n"
                         "with a note after 3 s of stepping.\n";

bool parseAspect(const std::string& text, float& out) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        double v;
        if (!parseFiniteNumber(text, v) || v <= 0) return false;
        out = float(v);
        return true;
    }
    long a, b;
    if (!parseInteger(text.substr(0, colon), a) || !parseInteger(text.substr(colon + 1), b) || a < 1 || b < 1)
        return false;
    // The same single-precision quotient as the dialog's lines (16:9 is
    // 1.7777778).
    out = float(a) / float(b);
    return true;
}

} // namespace

bool parsePlayArguments(const std::vector<std::string>& args, PlayOptions& options, bool& help,
                        std::string& error) {
    help = false;
    bool haveFile = false;
    bool anyOption = false, qualityGiven = false;
    // Choices given on the command line stand for themselves: a window
    // unless --fullscreen is asked for.
    options.settings.fullScreen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        if (a.rfind("--", 0) == 0) anyOption = true;
        if (a == "--music") {
            if (!value(v)) return false;
            options.musicPath = v;
        } else if (a == "--no-music") {
            options.noMusic = true;
        } else if (a == "--stats") {
            options.stats = true;
        } else if (a == "--watch") {
            options.watch = true;
        } else if (a == "--no-dialog") {
        } else if (a == "--size") {
            if (!value(v)) return false;
            if (!parseSize(v, options.settings.width, options.settings.height)) {
                error = "--size wants WxH, for example 1280x720, not '" + v + "'";
                return false;
            }
        } else if (a == "--windowed") {
            options.settings.fullScreen = false;
        } else if (a == "--fullscreen") {
            options.settings.fullScreen = true;
        } else if (a == "--aspect") {
            if (!value(v)) return false;
            if (!parseAspect(v, options.settings.aspectRatio)) {
                error = "--aspect wants W:H or a positive number, not '" + v + "'";
                return false;
            }
        } else if (a == "--quality") {
            long q;
            if (!value(v)) return false;
            if (!parseInteger(v, q) || q < 0 || q > 4) {
                error = "--quality wants 0 to 4, not '" + v + "'";
                return false;
            }
            options.settings.quality = int32_t(q);
            qualityGiven = true;
        } else if (a == "--samples") {
            long s;
            if (!value(v)) return false;
            if (!parseInteger(v, s) || (s != 0 && s != 2 && s != 4)) {
                error = "--samples wants 0, 2 or 4, not '" + v + "'";
                return false;
            }
            options.settings.samples = int32_t(s);
        } else if (a == "--start" || a == "--seek") {
            double s;
            if (!value(v)) return false;
            if (!parseFiniteNumber(v, s) || s < 0) {
                error = a + " wants seconds from 0 on, not '" + v + "'";
                return false;
            }
            options.startSeconds = s;
            options.warmUpStart = a == "--seek";
        } else if (!takeFileArgument(a, options.dataPath, haveFile, error)) {
            return false;
        }
    }
    options.showDialog = !anyOption;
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
    return runPlayer(options);
}

int runDefaultPlayer() {
    setMessageBoxesEnabled(true);
    PlayOptions options;
    return runPlayer(options);
}

} // namespace lantern
