#pragma once
// The plumbing every test folder shares, in one place: where the test data
// is, scratch folders, reading whole files, environment overrides, reading
// PNG files, running a command for its output, and comparing a frame with
// its golden frame. Test programs link it through test_support.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Operators/Bitmap/Bitmap.h"

namespace lantern::test {

// ---- Where things are -------------------------------------------------

// tests/data: LANTERN_TEST_DATA when set (ctest sets it), otherwise the
// folder beside this kit's own source.
std::filesystem::path testData();
// The root of the repository (examples/, docs/, README.md).
std::filesystem::path repositoryRoot();

// ---- Scratch folders --------------------------------------------------

// <temp>/lantern-NAME-PID, made empty: a test's own folder for the files it
// writes. Names differ per test, so parallel test programs do not meet.
std::filesystem::path scratchFolder(const std::string& name);
// The same folder made if missing but kept as it is: for files that
// several calls of one test program add to.
std::filesystem::path sharedScratchFolder(const std::string& name);
// <temp>/lantern-NAME-RUN for a death test: RUN is the process id of the
// test program, which the child that runs a death test learns from the
// environment, so both see one folder and no other test program meets it.
std::filesystem::path deathTestFolder(const std::string& name);

// A scratch folder that is removed when it goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name) : path_(scratchFolder(name)) {}
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes a file of the folder, making the folders on its way.
    void write(const std::string& name, const std::string& text) const;
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::filesystem::path path_;
};

// ---- Files ------------------------------------------------------------

// The whole file; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);
std::vector<uint8_t> readBytes(const std::filesystem::path& path);
// Replaces the file's content; false when it cannot be written.
bool writeText(const std::filesystem::path& path, const std::string& text);
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// ---- Environment ------------------------------------------------------

// Sets an environment variable (or removes it, given no value) and puts
// back what was there when it goes.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Text pixels must not depend on the fonts installed: from the first call
// on, fontconfig sees only the fonts shipped in tests/data/fonts
// (FONTCONFIG_FILE, for the rest of the process). Call it before anything
// draws text.
void pinFonts();

// ---- Commands ---------------------------------------------------------

// Runs a shell command; what it printed on standard output (and, with
// withErrors, on standard error as well). The exit status goes to
// *status: pclose's wait status, or -1 when the command could not start.
std::string commandOutput(const std::string& command, int* status = nullptr, bool withErrors = false);

// ---- Pictures ---------------------------------------------------------

// The picture of a PNG file; a file that is missing or not a PNG fails the
// test and gives an empty bitmap.
Bitmap readPng(const std::filesystem::path& path);

// How far a frame may be from its golden frame, which software
// rasterisers on other processors may round a little differently: at most
// farBytes of the RGBA bytes may differ by more than far, and the mean
// difference of all bytes must stay below mean. Small differences pass, a
// changed picture does not.
struct GoldenTolerance {
    int far = 6;
    int64_t farBytes = 0;
    double mean = std::numeric_limits<double>::infinity();
};

// Whether the run regenerates the golden frames (LANTERN_UPDATE_GOLDEN set;
// then look at them before committing).
bool updatingGolden();

// The frame against the golden PNG at `golden`, of the same size. While
// updatingGolden(), the frame is written there instead (folders made) and
// the comparison passes.
::testing::AssertionResult matchesGolden(const Bitmap& frame, const std::filesystem::path& golden,
                                         const GoldenTolerance& tolerance);

} // namespace lantern::test
