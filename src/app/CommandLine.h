#pragma once
// The lantern program's command line: git-style subcommands.

#include <string>
#include <vector>

namespace lantern {

// Exit statuses shared by every command.
enum ExitStatus : int { kExitOk = 0, kExitBadInput = 1, kExitUsage = 2 };

// One subcommand: its name, a one-line summary, and its entry point, which
// gets the arguments after the command name.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
};

// Dispatches to a command; returns the process exit status.
int runCommandLine(int argc, char** argv);

// "lantern: <message>" on stderr.
void printError(const std::string& message);

} // namespace lantern
