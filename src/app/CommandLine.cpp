#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

#ifndef LANTERN_VERSION
#define LANTERN_VERSION "0.1.0"
#endif

namespace lantern {

namespace {

const char* kUsage = "usage: lantern [--help] [--version] <command> [<args>]\n";

} // namespace

int runCommandLine(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("lantern %s\n", LANTERN_VERSION);
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace lantern
