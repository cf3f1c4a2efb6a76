/*
 * Turns a file name from a scene text into a path that may be read, and reads files whole.
 * resolveAsset checks the name as text first and then against the disk, links followed.
 * readAssetBytes takes its path as it is and checks only the size, so the rules about the folder
 * hold only for paths that came from resolveAsset.
 */
#include "authoring/AssetFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "scenefile/SceneFormat.h"

namespace lantern {

namespace fs = std::filesystem;

fs::path resolveAsset(const fs::path& folder, std::string_view name) {
    std::string quoted = "'" + std::string(name) + "'";
    if (name.empty()) throw AssetError("expected a file name, found an empty one");
    if (name.find('\0') != std::string_view::npos) throw AssetError("a file name cannot hold a zero byte");
    fs::path relative(name);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        throw AssetError("the file " + quoted +
                         " must be given relative to the scene's folder, not as an absolute path");
    for (const auto& part : relative)
        if (part == "..")
            throw AssetError("the file " + quoted +
                             " must lie inside the scene's folder ('..' is not allowed)");
    std::error_code ec;
    // An empty folder stands for the current one, since canonical fails on an empty path.
    fs::path base = fs::canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) throw AssetError("the scene's folder cannot be opened: " + ec.message());
    fs::path target = fs::canonical(base / relative, ec);
    if (ec) throw AssetError("the file " + quoted + " does not exist next to the scene");
    // A symbolic link inside the folder may still point elsewhere.
    auto [baseEnd, targetAt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    // The paths are compared part by part, not as strings: for the folder /a/scene, the target
    // /a/scene2/x.png differs at scene2 and is refused.
    if (baseEnd != base.end())
        throw AssetError("the file " + quoted + " leads outside the scene's folder through a symbolic link");
    for (const fs::path* path : {&relative, &target}) {
        // The target is judged relative to the scene's folder, so a hidden folder above it, as in
        // /work/.cache/scene, refuses nothing.
        const fs::path inside = path == &target ? target.lexically_relative(base) : relative;
        for (const auto& part : inside) {
            const std::string s = part.string();
            if (!s.empty() && s[0] == '.' && s != "." && s != "..")
                throw AssetError("the file " + quoted +
                                 " is hidden (a name starting with a dot); hidden files are not read");
        }
    }
    if (!fs::is_regular_file(target, ec)) throw AssetError("the file " + quoted + " is not a regular file");
    return target;
}

std::vector<uint8_t> readAssetBytes(const fs::path& path) {
    // A file larger than a data file may inflate to could never be stored
    // in one: refused before a byte is read (a sparse file of gigabytes
    // would otherwise be read whole).
    const size_t limit = defaultInflateLimit();
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // A failed size query is no error here: opening the file below decides.
    if (!ec && size > limit)
        throw AssetError("'" + path.filename().string() + "' is larger than the " +
                         std::to_string(limit >> 20) +
                         " MiB a data file may hold (--max-inflated raises it)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError("cannot open '" + path.filename().string() + "'");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AssetError("cannot read '" + path.filename().string() + "'");
    return bytes;
}

} // namespace lantern
