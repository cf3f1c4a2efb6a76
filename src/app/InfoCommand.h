#pragma once

#include <string>
#include <vector>

namespace lantern {

// lantern info FILE: validates and prints a summary.
int runInfoCommand(const std::vector<std::string>& args);

} // namespace lantern
