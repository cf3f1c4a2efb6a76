#pragma once
// Reading the scene a command was given: a data.bin, a folder holding one,
// or scene text (.yaml, .yml, .json), which is compiled in memory.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lantern {

struct SceneInput {
    std::string path;                     // the file actually read
    std::vector<uint8_t> compressed;      // the bytes of a data.bin
    bool fromText = false;                // compiled from scene text
    std::map<std::string, int32_t> names; // scene text: main-section item ids by name
};

// Throws FormatError (Io) when the file cannot be read, AuthoringError
// when scene text does not compile. Sets the text base directory to the
// scene's folder: text files a scene names are read beside it.
SceneInput readSceneInput(const std::string& path);

// The scene file a FILE argument names: a folder stands for the data.bin
// in it or, without one, its only scene text (.yaml, .yml, .json).
std::string resolveSceneFile(const std::string& file);

// The main-section item id of an operator name: a name the scene text
// gives, or for a data.bin the name decompile derives (cube1 is the first
// Cube). 0 when no operator has it. Throws FormatError for a damaged file.
int32_t findItemByName(const SceneInput& input, const std::string& name);

// "data.bin: offset 12: ..." from a FormatError, for messages.
std::string describeError(const std::string& path, const std::exception& error);

} // namespace lantern
