#pragma once
// What every command reports with: its exit status and its one-line
// errors. A leaf: code that runs a demo needs these without the command
// dispatcher.

#include <string>

namespace lantern {

// Exit statuses shared by every command.
enum ExitStatus : int { kExitOk = 0, kExitBadInput = 1, kExitUsage = 2 };

// "lantern: <message>" on stderr.
void printError(const std::string& message);

} // namespace lantern
