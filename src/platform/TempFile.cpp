/*
 * Makes a uniquely named file, writes to it through the open descriptor, and closes and deletes it
 * on destruction. create must succeed before write, which uses the descriptor kept in fd_.
 */
#include "platform/TempFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lantern {

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) std::remove(path_.c_str());
}

bool TempFile::create(const std::string& prefix, std::string& error) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "XXXXXX";
    // mkstemp replaces the six X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkstemp makes the file exclusively, with mode 0600: no other user
    // can plant or read it.
    fd_ = mkstemp(buffer.data());
    if (fd_ < 0) {
        error = "cannot make a temporary file in " + name + ": " + std::strerror(errno);
        return false;
    }
    path_ = buffer.data();
    return true;
}

bool TempFile::write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        // A signal can interrupt the call before any byte went out; short writes simply advance p.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace lantern
