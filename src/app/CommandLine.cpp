/*
 * Runs the lantern program from its arguments: it picks a command by name from a table, strips the
 * options that several commands share, and calls the command with what is left. The shared options
 * do not travel in the arguments; their values are stored through free functions, so they must be
 * taken before the command runs. Usage errors found here return before any command starts, and a
 * standard exception that escapes a command becomes an exit code.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/EvalCommand.h"
#include "app/FlashesCommand.h"
#include "app/InfoCommand.h"
#include "app/PlayCommand.h"
#include "app/ProfileCommand.h"
#include "app/RenderCommand.h"
#include "authoring/AuthoringCommands.h"
#include "core/FrameBudget.h"
#include "platform/SdlLog.h"
#include "scenefile/SceneFormat.h"

#ifndef LANTERN_VERSION
#define LANTERN_VERSION "0.1.0"
#endif

namespace lantern {

namespace {

// Both the help text and the dispatch in runCommandLine walk this table, so a new entry shows up
// in both. One that loads a data.bin must also be added to the name tests there to get the shared
// options.
const Command kCommands[] = {
    {"info", "validate a data.bin and print a summary", runInfoCommand},
    {"eval", "print or write the output of one operator at a time", runEvalCommand},
    {"play", "play a demo in a window with its soundtrack", runPlayCommand},
    {"render", "render a demo without a display to PNG frames or a video", runRenderCommand},
    {"profile", "time each operator of a demo over some frames, without a display", runProfileCommand},
    {"flashes", "check a demo for flashes that can harm photosensitive viewers", runFlashesCommand},
    {"compile", "turn scene text (YAML) into a data.bin", runCompileCommand},
    {"decompile", "turn a data.bin into scene text that compiles back to it", runDecompileCommand},
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: lantern [--help] [--version] <command> [<args>]\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n'lantern <command> --help' describes a command.\n"
                 "info, eval, play, render, profile, flashes and decompile also take --max-inflated\n"
                 "MIB: the most a data.bin may inflate to (default %zu MiB); info, eval, play,\n"
                 "render, profile and flashes take --max-frame-work TIMES: a factor from 1 to 1000\n"
                 "on the bounds of what one frame may draw and one operator may compute\n"
                 "(docs/authoring.md lists them).\n",
                 kDefaultInflateLimit >> 20);
}

// Commands that load a data.bin share one option, taken out of their
// arguments here: --max-inflated MIB (or --max-inflated=MIB). False, with
// the reason printed, when its value is not a whole number of MiB from 1 to
// 65536.
bool takeInflateLimitOption(std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string value;
        size_t taken = 0;
        // The two-word form takes whatever follows as its value, even another option:
        // "--max-inflated --help" is refused below as not a number.
        if (args[i] == "--max-inflated" && i + 1 < args.size()) {
            value = args[i + 1];
            taken = 2;
        } else if (args[i].starts_with("--max-inflated=")) {
            value = args[i].substr(std::strlen("--max-inflated="));
            taken = 1;
        } else if (args[i] == "--max-inflated") {
            printError("--max-inflated needs a number of MiB");
            return false;
        } else {
            continue;
        }
        char* end = nullptr;
        errno = 0;
        unsigned long mib = std::strtoul(value.c_str(), &end, 10);
        // strtoul accepts a minus sign and returns the negated value as an unsigned one, so the
        // sign is tested on the text. For "64k" end stops at the k, and an overflow shows in
        // errno, which was cleared above.
        if (value.empty() || *end != '\0' || errno != 0 || value[0] == '-' || mib < 1 || mib > 65536) {
            printError("--max-inflated takes a whole number of MiB from 1 to 65536, not '" + value + "'");
            return false;
        }
        // MiB to bytes: 256 becomes 256 << 20 = 268435456. When the option is repeated, the last
        // value stays in force.
        setDefaultInflateLimit(static_cast<size_t>(mib) << 20);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
        // The erase moved the next argument into slot i, so i steps back to meet the loop's ++i.
        // At i = 0 the unsigned index wraps to its maximum and ++i brings it back to 0.
        --i;
    }
    return true;
}

// --max-frame-work TIMES (or --max-frame-work=TIMES), taken out of the
// arguments as --max-inflated is: a whole factor from 1 to 1000 on every
// work bound.
bool takeFrameWorkOption(std::vector<std::string>& args) {
    const std::string name = "--max-frame-work";
    for (size_t i = 0; i < args.size(); ++i) {
        std::string value;
        size_t taken = 0;
        if (args[i] == name && i + 1 < args.size()) {
            value = args[i + 1];
            taken = 2;
        } else if (args[i].starts_with(name + "=")) {
            // Skips the name and its '=': "--max-frame-work=8" leaves "8".
            value = args[i].substr(name.size() + 1);
            taken = 1;
        } else if (args[i] == name) {
            printError(name + " needs a factor");
            return false;
        } else {
            continue;
        }
        char* end = nullptr;
        errno = 0;
        const unsigned long times = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || value[0] == '-' || times < 1 || times > 1000) {
            printError(name + " takes a whole factor from 1 to 1000, not '" + value + "'");
            return false;
        }
        setWorkBudgetScale(static_cast<double>(times));
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
        --i;
    }
    return true;
}

// The commands report what they expect to fail (a bad file, a missing
// device) themselves. Anything that still escapes one, such as the memory
// budget running out while a demo plays, ends lantern with its message
// instead of an abort.
int runReportingEscapes(const std::function<int()>& command) {
    // Only exceptions derived from std::exception are turned into a message and kExitBadInput; a
    // command's own return code passes through unchanged.
    try {
        return command();
    } catch (const std::exception& e) {
        printError(e.what());
        return kExitBadInput;
    }
}

} // namespace

int runCommandLine(int argc, char** argv) {
    quietSdlLog();
    // Without a command the default player starts. This test also has to precede the read of
    // argv[1].
    if (argc < 2) return runReportingEscapes(runDefaultPlayer);
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 ||
        std::strcmp(first, "help") == 0) {
        printUsage(stdout);
        return kExitOk;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("lantern %s\n", LANTERN_VERSION);
        return kExitOk;
    }
    // Skips the program name and the command; with argc 2 the list is empty.
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (std::strcmp(first, c.name) != 0) continue;
        const bool loadsData = std::strcmp(first, "info") == 0 || std::strcmp(first, "eval") == 0 ||
                               std::strcmp(first, "play") == 0 || std::strcmp(first, "render") == 0 ||
                               std::strcmp(first, "profile") == 0 || std::strcmp(first, "flashes") == 0 ||
                               std::strcmp(first, "decompile") == 0;
        const bool drawsFrames = loadsData && std::strcmp(first, "decompile") != 0;
        if (loadsData && !takeInflateLimitOption(args)) return kExitUsage;
        if (drawsFrames && !takeFrameWorkOption(args)) return kExitUsage;
        // The lambda captures args and c by reference, which holds because it is called before
        // this function returns.
        return runReportingEscapes([&] { return c.run(args); });
    }
    printError(std::string("'") + first + "' is not a lantern command; see 'lantern --help'");
    return kExitUsage;
}

} // namespace lantern
