#include "Operators/Text/TextFromFile.h"

#include "Operators/Text/StoredText.h"
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace lantern {

namespace fs = std::filesystem;

namespace {

fs::path& baseDirectory() {
    static fs::path folder = ".";
    return folder;
}

// Control characters of the name are shown as '?' so that a name cannot
// drive the terminal.
void warnRefused(std::string_view name, const char* why) {
    std::string shown(name);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    std::fprintf(stderr, "lantern: TextFromFile: not reading \"%s\": %s\n", shown.c_str(), why);
}

// The name as a relative path, or empty when it tries to leave the base.
// Windows separators are taken as separators.
bool toRelativePath(std::string_view name, fs::path& out) {
    std::string portable(name);
    std::replace(portable.begin(), portable.end(), '\\', '/');
    fs::path path(portable);
    if (path.has_root_name() || path.has_root_directory()) {
        warnRefused(name, "absolute paths are not allowed");
        return false;
    }
    for (const fs::path& part : path)
        if (part == "..") {
            warnRefused(name, "\"..\" is not allowed");
            return false;
        }
    out = path;
    return true;
}

// A component starting with a dot (".ssh", ".env") names a hidden file or
// folder: a demo has no business showing those.
bool hasHiddenPart(const fs::path& path) {
    for (const fs::path& part : path) {
        const std::string s = part.string();
        if (!s.empty() && s[0] == '.' && s != "." && s != "..") return true;
    }
    return false;
}

bool isInside(const fs::path& folder, const fs::path& file) {
    auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end();
}

std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

} // namespace

void setTextBaseDirectory(const fs::path& folder) {
    baseDirectory() = folder.empty() ? fs::path(".") : folder;
}

const fs::path& textBaseDirectory() {
    return baseDirectory();
}

SimpleString readTextInsideBase(std::string_view name) {
    if (name.empty()) return SimpleString("");
    fs::path relative;
    if (!toRelativePath(name, relative)) return SimpleString("");
    std::error_code error;
    const fs::path base = fs::canonical(baseDirectory(), error);
    if (error) return SimpleString("");
    const fs::path real = fs::canonical(base / relative, error);
    if (error) return SimpleString(""); // missing: silently empty
    if (!isInside(base, real)) {
        warnRefused(name, "it leads out of the data folder");
        return SimpleString("");
    }
    if (hasHiddenPart(relative) || hasHiddenPart(real.lexically_relative(base))) {
        warnRefused(name, "hidden files (a name starting with a dot) are not read");
        return SimpleString("");
    }
    // Only regular files: a FIFO or a device would block or never end.
    if (!fs::is_regular_file(real, error)) return SimpleString("");
    const auto size = fs::file_size(real, error);
    if (error || size > kMaxTextFileBytes) {
        warnRefused(name, "the file is larger than 16 MiB");
        return SimpleString("");
    }
    std::string bytes = readWholeFile(real);
    // The text ends at the first zero byte, as a C string would.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return SimpleString(bytes);
}

void TextFromFile::update() {
    if (!dirty) return;
    clearDirty();
    // File names on this system are UTF-8; the stored name may be either form.
    value = readTextInsideBase(encodeUtf8(decodeStoredText(fileName.getValue().view())));
}

} // namespace lantern
