/*
 * Calls runCommandLine with an argv built from the arguments and captures both output streams
 * around the call. The argv pointers refer into args, which therefore has to stay unchanged until
 * the call returns.
 */
#include "CommandRunFixture.h"

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace lantern::test {

int runLantern(std::vector<std::string> args, std::string* out, std::string* err) {
    std::vector<char*> argv{const_cast<char*>("lantern")};
    for (auto& a : args)
        argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = runCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string o = testing::internal::GetCapturedStdout();
    std::string e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return rc;
}

} // namespace lantern::test
