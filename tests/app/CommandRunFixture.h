#pragma once
// Runs the lantern command line in-process and captures what it prints.

#include <string>
#include <vector>

namespace lantern::test {

// Exit status of `lantern ARGS...`; stdout and stderr into out and err.
int runLantern(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr);

} // namespace lantern::test
