/*
 * Writes errors to stderr as one line, after the program's name.
 */
#include "app/ExitStatus.h"

#include <cstdio>

namespace lantern {

void printError(const std::string& message) {
    std::fprintf(stderr, "lantern: %s\n", message.c_str());
}

} // namespace lantern
