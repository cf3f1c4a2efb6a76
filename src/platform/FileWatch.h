#pragma once
// Tells when any of a set of files changed: written and closed, replaced
// by a rename (as editors save), created or deleted. Uses inotify on the
// files' folders where the kernel offers it, else compares modification
// times and sizes at most every quarter second. Never blocks.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lantern {

class FileWatch {
  public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches exactly these files from now on (earlier changes are
    // forgotten). `polling` forces the fallback even where inotify works.
    void watch(const std::vector<std::filesystem::path>& files, bool polling = false);
    // True once for every batch of changes since the last call.
    bool changed();
    bool usesInotify() const { return fd_ >= 0; }

  private:
    struct Stamp {
        int64_t mtime = -1;
        int64_t size = -1;
    };
    static Stamp stampOf(const std::filesystem::path& file);
    bool pollStamps();
    void closeInotify();

    int fd_ = -1;
    std::map<int, std::filesystem::path> folders_; // watch descriptor -> folder
    std::vector<std::filesystem::path> files_;     // absolute, normalised
    std::vector<Stamp> stamps_;
    double nextPoll_ = 0;
};

} // namespace lantern
