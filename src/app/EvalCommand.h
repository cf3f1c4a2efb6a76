#pragma once

#include <string>
#include <vector>

namespace lantern {

// lantern eval FILE --item N [--at T] [--out PATH] [--samples A:B:N]
int runEvalCommand(const std::vector<std::string>& args);

} // namespace lantern
