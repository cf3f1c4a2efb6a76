#pragma once
// A temporary file that is removed again when its owner goes, for data a
// child process reads by name.

#include <cstddef>
#include <string>

namespace lantern {

class TempFile {
  public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Makes a new, empty file named `prefix` plus six random characters in
    // $TMPDIR (or /tmp), readable only by this user. False with `error` set.
    bool create(const std::string& prefix, std::string& error);
    // Appends all of `data`; false when the disk refuses it.
    bool write(const void* data, size_t size);
    // Empty until created.
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

} // namespace lantern
