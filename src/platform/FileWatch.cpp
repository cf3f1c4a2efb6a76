/*
 * Reports changes to a set of files through one of two routes, with fd_ choosing between them:
 * inotify events while it is open, comparison of stored stamps while it is -1. watch() rebuilds
 * the file list and takes the stamps before it tries inotify, so a failure there can drop to
 * polling with a baseline already in place. changed() then has to be called repeatedly, since
 * nothing here runs on its own.
 */
#include "platform/FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace lantern {

namespace fs = std::filesystem;

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kPollInterval = 0.25;

} // namespace

FileWatch::~FileWatch() {
    closeInotify();
}

void FileWatch::closeInotify() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folders_.clear();
}

// A file that cannot be read keeps -1 for both values, so its creation or deletion shows up as a
// difference like an edit does.
FileWatch::Stamp FileWatch::stampOf(const fs::path& file) {
    std::error_code ec;
    Stamp s;
    auto time = fs::last_write_time(file, ec);
    if (ec) return s;
    s.mtime = int64_t(time.time_since_epoch().count());
    auto size = fs::file_size(file, ec);
    s.size = ec ? -1 : int64_t(size);
    return s;
}

void FileWatch::watch(const std::vector<fs::path>& files, bool polling) {
    closeInotify();
    files_.clear();
    for (const fs::path& f : files) {
        std::error_code ec;
        // Normalised so that a path such as a/../b.txt equals the folder plus event name that
        // changed() builds.
        fs::path absolute = fs::absolute(f, ec).lexically_normal();
        if (!ec && std::find(files_.begin(), files_.end(), absolute) == files_.end())
            files_.push_back(absolute);
    }
    stamps_.clear();
    for (const fs::path& f : files_)
        stamps_.push_back(stampOf(f));
    nextPoll_ = steadySeconds() + kPollInterval;
    if (polling) return;

    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    // Folders rather than files: an editor that saves by renaming a new
    // file over the old one would leave a watch on the file orphaned.
    std::set<fs::path> folders;
    for (const fs::path& f : files_)
        folders.insert(f.parent_path());
    for (const fs::path& folder : folders) {
        int wd = inotify_add_watch(fd_, folder.c_str(),
                                   IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM);
        if (wd < 0) {
            // Out of watches, or a folder that cannot be watched: poll.
            closeInotify();
            return;
        }
        folders_[wd] = folder;
    }
}

bool FileWatch::pollStamps() {
    const double now = steadySeconds();
    if (now < nextPoll_) return false;
    nextPoll_ = now + kPollInterval;
    bool any = false;
    for (size_t i = 0; i < files_.size(); ++i) {
        Stamp s = stampOf(files_[i]);
        if (s.mtime != stamps_[i].mtime || s.size != stamps_[i].size) any = true;
        // Stored for each file, with no early exit, so that one round of edits is not reported
        // again at the next poll.
        stamps_[i] = s;
    }
    return any;
}

bool FileWatch::changed() {
    if (fd_ < 0) return pollStamps();
    bool any = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break; // EAGAIN: nothing more pending
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            // Tested before the folder lookup: an overflow event belongs to no watch, and since
            // events were lost, a change is assumed.
            if (e->mask & IN_Q_OVERFLOW) {
                any = true;
                continue;
            }
            auto folder = folders_.find(e->wd);
            if (folder == folders_.end() || e->len == 0) continue;
            const fs::path file = folder->second / e->name;
            // The watch covers the whole folder, so events for its other files end here.
            if (std::find(files_.begin(), files_.end(), file) != files_.end()) any = true;
        }
    }
    return any;
}

} // namespace lantern
