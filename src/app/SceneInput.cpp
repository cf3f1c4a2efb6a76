#include "app/SceneInput.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Operators/Text/TextFromFile.h"
#include "authoring/AuthoringError.h"
#include "authoring/SceneCompiler.h"
#include "authoring/SceneDecompiler.h"
#include "core/FormatError.h"
#include "scenefile/SceneFormat.h"

namespace lantern {

SceneInput readSceneInput(const std::string& path) {
    SceneInput input;
    input.path = path;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        input.path = (std::filesystem::path(path) / "data.bin").string();
    // Text files named inside a scene are read from the scene's own folder.
    std::filesystem::path folder = std::filesystem::path(input.path).parent_path();
    setTextBaseDirectory(folder.empty() ? std::filesystem::path(".") : folder);
    // Only a regular file of a size a data file can have: a FIFO would block
    // the read (and a reload under --watch) for ever, a huge file fill memory.
    const auto status = std::filesystem::status(input.path, ec);
    if (!ec && std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status))
            throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "not a regular file");
        const auto size = std::filesystem::file_size(input.path, ec);
        if (!ec && size > defaultInflateLimit())
            throw FormatError(ErrorCode::Io, FormatError::kNoOffset,
                              "the file is larger than " + std::to_string(defaultInflateLimit() >> 20) +
                                  " MiB (--max-inflated raises the limit)");
    }
    if (isSceneTextPath(input.path)) {
        CompiledScene compiled = compileSceneFile(input.path);
        input.compressed = compiled.dataBin();
        input.fromText = true;
        input.names = std::move(compiled.mainItems);
        return input;
    }
    std::ifstream in(input.path, std::ios::binary);
    if (!in) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot open the file");
    input.compressed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot read the file");
    return input;
}

std::string resolveSceneFile(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_directory(file, ec)) return file;
    const std::filesystem::path folder(file);
    if (std::filesystem::exists(folder / "data.bin", ec)) return (folder / "data.bin").string();
    std::vector<std::filesystem::path> texts;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && isSceneTextPath(entry.path())) texts.push_back(entry.path());
    // Several texts are ambiguous: readSceneInput then reports the missing
    // data.bin, which names the folder.
    return texts.size() == 1 ? texts.front().string() : file;
}

int32_t findItemByName(const SceneInput& input, const std::string& name) {
    if (input.fromText) {
        auto it = input.names.find(name);
        return it == input.names.end() ? 0 : it->second;
    }
    DerivedNames derived = deriveNames(parseScene(inflateSceneBytes(input.compressed).span()));
    for (size_t i = 0; i < derived.main.size(); ++i)
        if (derived.main[i] == name) return static_cast<int32_t>(i + 1);
    return 0;
}

std::string describeError(const std::string& path, const std::exception& error) {
    // Scene text errors already name their file, line and column.
    if (dynamic_cast<const AuthoringError*>(&error)) return error.what();
    if (auto* format = dynamic_cast<const FormatError*>(&error);
        format && format->code() == ErrorCode::NotADemo)
        return "not a lantern demo: " + path + " " + format->message();
    return path + ": " + error.what();
}

} // namespace lantern
