/*
 * Turns command-line text into checked numbers, sizes and a file name; the number parsers may
 * write their output even when they return false.
 */
#include "app/ArgumentParsing.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lantern {

bool parseInteger(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so a stale error would refuse
    // good input.
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

bool parseFiniteNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(out);
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height) {
    size_t x = text.find('x');
    long a, b;
    // In "1x2x3" the second half is "2x3", which parseInteger refuses at its x.
    if (x == std::string::npos || !parseInteger(text.substr(0, x), a) || !parseInteger(text.substr(x + 1), b))
        return false;
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    width = int32_t(a);
    height = int32_t(b);
    return true;
}

bool takeFileArgument(const std::string& arg, std::string& file, bool& haveFile, std::string& error) {
    // A lone "-" passes as a file name.
    if (arg.size() > 1 && arg[0] == '-') {
        error = "unknown option " + arg;
        return false;
    }
    if (haveFile) {
        error = "more than one FILE: '" + arg + "'";
        return false;
    }
    file = arg;
    haveFile = true;
    return true;
}

} // namespace lantern
