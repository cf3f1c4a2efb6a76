#pragma once
// A data.bin back to scene text. Operators get names derived from their
// type (cube1 is the file's first Cube), written only where something
// refers to them; parameters equal to the type table's default are left out.
// Compiling the text gives the same bytes again.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "scenefile/SceneFormat.h"

namespace lantern {

// Derived names by item id - 1, for each section. The counter of a type
// runs on from the loading section into the main one, so every name is
// unique in the file.
struct DerivedNames {
    std::vector<std::string> loading, main;
};
DerivedNames deriveNames(const SceneFile& scene);

// Throws AuthoringError (naming sourceName) for a record that text cannot
// hold: a connected parameter naming no operator of its section.
std::string decompileScene(const SceneFile& scene, const std::string& sourceName = "data.bin");

// Inflates and reads a data.bin, then decompiles it. Throws FormatError
// for a damaged file and AuthoringError as above.
std::string decompileDataBin(std::span<const uint8_t> compressed, const std::string& sourceName = "data.bin");

// Scene text with some embedded meshes as OBJ files beside it.
struct DecompiledScene {
    std::string text;
    // Path relative to the text's folder, and the file's contents.
    std::vector<std::pair<std::string, std::string>> files;
};

// As decompileDataBin, and every embedded mesh that OBJ carries exactly
// (positions, normals, uvs, faces of 3 or 4 corners, the one white colour,
// no tangents: see objThatReadsBack) becomes the file meshFolder/NAME.obj,
// NAME the operator's derived name, named by the text; other meshes stay
// inline. Compiling the text next to those files gives the same bytes.
DecompiledScene decompileDataBinWithMeshFiles(std::span<const uint8_t> compressed,
                                              const std::string& meshFolder,
                                              const std::string& sourceName = "data.bin");

} // namespace lantern
