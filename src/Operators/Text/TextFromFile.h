#pragma once
// The contents of a text file next to the data file.
//
// Only relative paths that stay inside the text base directory (the
// folder of the data file) are opened: no absolute path, no ".."
// component, no symbolic link leading out. Such a name reads as the empty
// string with one warning on stderr, so a data file cannot pull other
// files of the machine into what it renders. Hidden files (a component of
// the path, or of where its links lead, starting with a dot) and files
// over 16 MiB are refused the same way; only regular files are opened, so
// a FIFO cannot block the load. A missing or unreadable file reads as the
// empty string silently. Backslashes count as separators, as
// in the paths of data files written on Windows.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "Operators/Text/TextOperator.h"

namespace lantern {

inline constexpr uintmax_t kMaxTextFileBytes = uintmax_t(16) << 20;

class TextFromFile : public TextOperator {
  public:
    static constexpr int32_t kTypeId = 98;
    StringOperator& fileName = addParameter<StringOperator>();

    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// The folder file names are resolved against; the current directory until
// set. The loader sets it to the data file's folder.
void setTextBaseDirectory(const std::filesystem::path& folder);
const std::filesystem::path& textBaseDirectory();

// The file's bytes up to the first zero byte, under the rules above.
SimpleString readTextInsideBase(std::string_view name);

} // namespace lantern
