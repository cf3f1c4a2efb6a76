#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "core/FrameBudget.h"

extern char** environ;

namespace lantern {

ChildProcess::~ChildProcess() {
    finish();
}

bool ChildProcess::start(const std::vector<std::string>& args, std::string& error) {
    int fds[2];
    // Close-on-exec: the child gets its end as standard input only, so our
    // end's closing is the end of its input.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child gets a process group of its own: Ctrl-C on the terminal
    // then reaches only lantern, which ends the child's input in order
    // (a video still gets its index) instead of both dying mid-write.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    fd_ = fds[1];
    return true;
}

bool ChildProcess::write(const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        // Interrupted by a stop signal: give up instead of waiting on a
        // reader that may never read again.
        if (n < 0 && errno == EINTR) {
            if (frameStopRequested()) return false;
            continue;
        }
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int ChildProcess::finish() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* abbrev = sigabbrev_np(signal);
        ended_ = "killed by signal " + std::to_string(signal) +
                 (abbrev ? " (SIG" + std::string(abbrev) + ")" : "");
        return -1;
    }
    ended_ = "exit status " + std::to_string(WEXITSTATUS(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SigpipeIgnored::SigpipeIgnored() {
    previous_ = std::signal(SIGPIPE, SIG_IGN);
}
SigpipeIgnored::~SigpipeIgnored() {
    std::signal(SIGPIPE, previous_);
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace lantern
