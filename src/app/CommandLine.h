#pragma once

namespace lantern {

// Dispatches the git-style subcommands; returns the process exit status
// (0 success, 1 bad input, 2 usage).
int runCommandLine(int argc, char** argv);

} // namespace lantern
