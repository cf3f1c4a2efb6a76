#pragma once
// Running another program: a child fed through a pipe to its standard
// input, and the search for a program on PATH.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lantern {

class ChildProcess {
  public:
    ChildProcess() = default;
    // Closes the pipe and waits for the child.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts args[0] (a path) with the arguments as given: an argument
    // vector, no shell, so nothing in an argument is interpreted. False with
    // `error` set when the pipe or the child cannot be made.
    bool start(const std::vector<std::string>& args, std::string& error);
    // Sends all of `data` to the child's standard input; false once the
    // child stopped reading (with SIGPIPE ignored, see SigpipeIgnored).
    bool write(const uint8_t* data, size_t size);
    // Closes the pipe and waits; the exit status, or -1 for a signal or a
    // child that never started.
    int finish();
    // How the child ended, once finished: "exit status 1", "killed by
    // signal 9 (SIGKILL)", or "never started".
    const std::string& howItEnded() const { return ended_; }

  private:
    int pid_ = -1;
    int fd_ = -1;
    std::string ended_ = "never started";
};

// Ignores SIGPIPE while it lives: a child that dies while we write to it
// must end in an error message, not in a silent kill of this process.
class SigpipeIgnored {
  public:
    SigpipeIgnored();
    ~SigpipeIgnored();
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

  private:
    void (*previous_)(int);
};

// The full path of an executable regular file called `name` in a folder of
// PATH; empty when there is none.
std::string findProgram(const std::string& name);

} // namespace lantern
