#pragma once
// Scene text (YAML, or JSON) to a data.bin. Operators are written as trees
// with names instead of item ids; parameters by their schema names from
// the operator type table. docs/authoring.md describes the format.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenefile/SceneFormat.h"

namespace lantern {

struct CompileOptions {
    std::string sourceName = "scene.yaml"; // how messages name the text
    // The folder PNG and OBJ files are read from; empty: the text may not
    // name files.
    std::optional<std::filesystem::path> assetFolder;
};

struct CompiledScene {
    SceneFile scene;
    // The progress total the text gives, if it gives one (scene.progressTotal
    // holds it too).
    std::optional<int32_t> progressTotal;
    std::map<std::string, int32_t> mainItems;    // name -> item id in the main section
    std::map<std::string, int32_t> loadingItems; // name -> item id in the loading section

    std::vector<uint8_t> inflated() const; // the file's bytes before compression
    std::vector<uint8_t> dataBin() const;  // the bytes of the data.bin
};

// Throws AuthoringError naming the line and column.
CompiledScene compileScene(std::string_view text, const CompileOptions& options);
// Reads the file; its folder is the asset folder. Throws AuthoringError.
CompiledScene compileSceneFile(const std::filesystem::path& path);

// True for names a scene may give an operator: a letter or '_', then
// letters, digits, '_', '-' or '.'.
bool isValidOperatorName(std::string_view name);

// True when the path names scene text rather than a data.bin.
bool isSceneTextPath(const std::filesystem::path& path);

} // namespace lantern
