/*
 * Implements the shared test helpers on top of the standard library and POSIX calls. The folder
 * helpers build on one another: scratchFolder() empties what sharedScratchFolder() makes, and
 * ScratchFolder and pinFonts() start from it. Golden comparison runs from readPng() through the
 * PNG decoder to a byte-by-byte difference. Several helpers read or change environment variables,
 * which belong to the whole process, so their effect reaches later tests and child processes.
 */
#include "TestKit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Operators/Bitmap/PngCodec.h"

namespace lantern::test {

namespace fs = std::filesystem;

fs::path testData() {
    if (const char* dir = std::getenv("LANTERN_TEST_DATA")) return fs::path(dir);
    // Two parents up from tests/support/TestKit.cpp is tests. The path may be relative, depending
    // on how the compiler was given the file name.
    return fs::path(__FILE__).parent_path().parent_path() / "data";
}

fs::path repositoryRoot() {
    return testData() / ".." / "..";
}

fs::path sharedScratchFolder(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("lantern-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

fs::path deathTestFolder(const std::string& name) {
    const char* run = std::getenv("LANTERN_TEST_RUN");
    const std::string id = run ? run : std::to_string(::getpid());
    // Exported so that a re-executed child, whose own process id differs, builds the same folder
    // name. The parent must call this before the child starts.
    if (!run) ::setenv("LANTERN_TEST_RUN", id.c_str(), 1);
    fs::path dir = fs::temp_directory_path() / ("lantern-" + name + "-" + id);
    fs::create_directories(dir);
    return dir;
}

// Calling it twice with one name in a process deletes what the first caller wrote; use
// sharedScratchFolder() to add files.
fs::path scratchFolder(const std::string& name) {
    fs::path dir = sharedScratchFolder(name);
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path());
    return dir;
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code reports failure without throwing, since an exception leaving
    // a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& text) const {
    // The name may contain folders: "a/b.txt" needs "a" to be there before the file can be opened.
    fs::create_directories((path_ / name).parent_path());
    EXPECT_TRUE(writeText(path_ / name, text)) << path_ / name;
}

void ScratchFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    fs::create_directories((path_ / name).parent_path());
    EXPECT_TRUE(writeBytes(path_ / name, bytes)) << path_ / name;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before the change, because the pointer from getenv may not stay valid after setenv.
    // An unset variable leaves old_ empty, which differs from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void pinFonts() {
    // The configuration is written once per process; a second run would empty the folder that
    // fontconfig may already be using.
    static bool done = false;
    if (done) return;
    done = true;
    const fs::path dir = scratchFolder("fonts");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // FONTCONFIG_FILE names it. The cache goes into the scratch folder too.
    std::ofstream(dir / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << fs::absolute(testData() / "fonts").string()
        << "</dir>\n  <cachedir>" << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
}

std::string commandOutput(const std::string& command, int* status, bool withErrors) {
    std::string out;
    FILE* p = popen((withErrors ? command + " 2>&1" : command).c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buffer[512];
    // Reads until the command closes its output, so it cannot stall on a full pipe before pclose
    // waits for it.
    while (fgets(buffer, sizeof buffer, p))
        out += buffer;
    const int result = pclose(p);
    // This is a wait status, not the exit code: on Linux, exit code 1 arrives as 256. Use
    // WEXITSTATUS to take it apart.
    if (status) *status = result;
    return out;
}

Bitmap readPng(const fs::path& path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    Bitmap b;
    const PngDecodeResult r = decodePng(bytes, b);
    EXPECT_TRUE(r.ok && r.accepted) << path << ": " << r.error;
    // EXPECT_TRUE lets the function go on, so this return keeps a partly decoded picture from
    // reaching the caller.
    if (!(r.ok && r.accepted)) return Bitmap();
    return b;
}

bool updatingGolden() {
    return std::getenv("LANTERN_UPDATE_GOLDEN") != nullptr;
}

::testing::AssertionResult matchesGolden(const Bitmap& frame, const fs::path& golden,
                                         const GoldenTolerance& tolerance) {
    if (updatingGolden()) {
        if (golden.has_parent_path()) fs::create_directories(golden.parent_path());
        std::string error;
        if (!writePngFile(frame, golden.string(), error))
            return ::testing::AssertionFailure() << golden << ": " << error;
        return ::testing::AssertionSuccess();
    }
    const Bitmap expected = readPng(golden);
    // Must come before the loop, which indexes both pictures by the frame's size. A golden that
    // could not be read is empty and stops here for any frame with pixels.
    if (expected.width() != frame.width() || expected.height() != frame.height())
        return ::testing::AssertionFailure()
               << golden << " is " << expected.width() << " x " << expected.height() << ", the frame "
               << frame.width() << " x " << frame.height();
    const size_t count = size_t(frame.width()) * size_t(frame.height()) * 4;
    int64_t far = 0, total = 0;
    for (size_t i = 0; i < count; ++i) {
        // Widened to int before subtracting, so 3 against 250 gives 247 and does not wrap.
        const int d = std::abs(int(frame.bytes()[i]) - int(expected.bytes()[i]));
        total += d;
        if (d > tolerance.far) ++far;
    }
    const double mean = count ? double(total) / double(count) : 0.0;
    // With far = 6, a difference of 6 is not counted and 7 is. The mean must be strictly below its
    // limit, so a limit of 0 rejects even identical frames. Eight bytes with differences 10 and 2
    // give far 1 and mean 1.5, which fails when farBytes is 0.
    if (far > tolerance.farBytes || !(mean < tolerance.mean))
        return ::testing::AssertionFailure()
               << golden << ": " << far << " bytes off by more than " << tolerance.far << " (at most "
               << tolerance.farBytes << "), mean difference " << mean << " (below " << tolerance.mean << ")";
    return ::testing::AssertionSuccess();
}

} // namespace lantern::test
