#pragma once
// `lantern play [FILE] [options]` and `lantern` alone, the interactive
// player. Display choices on the command line replace the setup dialog.

#include <string>
#include <vector>

#include "app/Driver.h"

namespace lantern {

// Parses the arguments after "play". False with `error` set for a usage
// error; `help` is set for --help.
bool parsePlayArguments(const std::vector<std::string>& args, PlayOptions& options, bool& help,
                        std::string& error);

int runPlayCommand(const std::vector<std::string>& args);
// `lantern` without arguments: the dialog, data.bin and the soundtrack
// from the current directory, and message boxes for fatal problems.
int runDefaultPlayer();

} // namespace lantern
