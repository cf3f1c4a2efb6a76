#pragma once
// Whether output goes to a person or to a file or pipe.

#include <cstdio>

namespace lantern {

// True when `stream` is a terminal.
bool isTerminal(std::FILE* stream);

} // namespace lantern
