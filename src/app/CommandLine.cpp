#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "app/EvalCommand.h"
#include "app/InfoCommand.h"
#include "app/PlayCommand.h"
#include "app/RenderCommand.h"
#include "authoring/AuthoringCommands.h"

#ifndef LANTERN_VERSION
#define LANTERN_VERSION "0.1.0"
#endif

namespace lantern {

namespace {

const Command kCommands[] = {
    {"info", "validate a data.bin and print a summary", runInfoCommand},
    {"eval", "print or write the output of one operator at a time", runEvalCommand},
    {"play", "play a demo in a window with its soundtrack", runPlayCommand},
    {"render", "render a demo without a display to PNG frames or a video", runRenderCommand},
    {"compile", "turn scene text (YAML) into a data.bin", runCompileCommand},
    {"decompile", "turn a data.bin into scene text that compiles back to it", runDecompileCommand},
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: lantern [--help] [--version] <command> [<args>]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out, "\n'lantern <command> --help' describes a command.\n");
}

} // namespace

void printError(const std::string& message) { std::fprintf(stderr, "lantern: %s\n", message.c_str()); }

int runCommandLine(int argc, char** argv) {
    if (argc < 2) return runDefaultPlayer();
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 || std::strcmp(first, "help") == 0) {
        printUsage(stdout);
        return kExitOk;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("lantern %s\n", LANTERN_VERSION);
        return kExitOk;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : kCommands)
        if (std::strcmp(first, c.name) == 0) return c.run(args);
    printError(std::string("'") + first + "' is not a lantern command; see 'lantern --help'");
    return kExitUsage;
}

} // namespace lantern
