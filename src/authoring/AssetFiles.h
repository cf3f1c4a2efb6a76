#pragma once
// Files a scene text names (PNG images, OBJ meshes) are read from the
// scene's own folder and nowhere else: a scene handed over by someone else
// must not be able to pull arbitrary files of the machine into a data.bin.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace lantern {

// What went wrong with an asset; the compiler adds where it was named.
class AssetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file `name` inside `folder`: a relative path without ".." parts that,
// with symbolic links followed, still lies inside the folder and is a
// regular file, with no part (of the name, or of where its links lead)
// starting with a dot: hidden files are not read. Throws AssetError.
std::filesystem::path resolveAsset(const std::filesystem::path& folder, std::string_view name);

// The whole file; one larger than a data file may inflate to (the
// --max-inflated limit) is refused unread. Throws AssetError.
std::vector<uint8_t> readAssetBytes(const std::filesystem::path& path);

} // namespace lantern
