#pragma once
// Reading the scene a command was given: a data.bin, or a folder holding one.

#include <cstdint>
#include <string>
#include <vector>

namespace lantern {

struct SceneInput {
    std::string path;               // the file actually read
    std::vector<uint8_t> compressed; // the bytes of a data.bin
};

// Throws FormatError (Io) when the file cannot be read.
SceneInput readSceneInput(const std::string& path);

// "data.bin: offset 12: ..." from a FormatError, for messages.
std::string describeError(const std::string& path, const std::exception& error);

} // namespace lantern
