#pragma once
// Whole-text number parsing shared by the commands' option parsers: a value
// is accepted only when all of it is a number.

#include <cstdint>
#include <string>

namespace lantern {

// A decimal integer, nothing else around it.
bool parseInteger(const std::string& text, long& out);
// A finite number (no nan or inf).
bool parseFiniteNumber(const std::string& text, double& out);
// "WxH" with whole sides from 1 to 16384.
bool parseSize(const std::string& text, int32_t& width, int32_t& height);

// An argument that is no option the command knows: an unknown option, the
// command's one FILE, or a second FILE. False with `error` set for the two
// mistakes.
bool takeFileArgument(const std::string& arg, std::string& file, bool& haveFile, std::string& error);

} // namespace lantern
