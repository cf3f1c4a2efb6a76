/*
 * Asks the C library whether the stream's descriptor is a terminal.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace lantern {

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

} // namespace lantern
