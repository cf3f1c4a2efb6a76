#pragma once
// The lantern program's command line: git-style subcommands.

#include <string>
#include <vector>

#include "app/ExitStatus.h"

namespace lantern {

// One subcommand: its name, a one-line summary, and its entry point, which
// gets the arguments after the command name.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
};

// Dispatches to a command; returns the process exit status.
int runCommandLine(int argc, char** argv);

} // namespace lantern
