#include "app/SceneInput.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/FormatError.h"

namespace lantern {

SceneInput readSceneInput(const std::string& path) {
    SceneInput input;
    input.path = path;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) input.path = (std::filesystem::path(path) / "data.bin").string();
    std::ifstream in(input.path, std::ios::binary);
    if (!in) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot open the file");
    input.compressed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot read the file");
    return input;
}

std::string describeError(const std::string& path, const std::exception& error) {
    return path + ": " + error.what();
}

} // namespace lantern
