// FileWatch on inotify and on polled file times: saves in place and by
// rename are seen, files it was not asked about are not.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestKit.h"
#include "platform/FileWatch.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

class FileWatchTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        dir = test::scratchFolder("watch");
        std::ofstream(dir / "scene.yaml") << "a";
        std::ofstream(dir / "other.txt") << "a";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Waits up to a second for the watch to report.
    bool seen(FileWatch& w) {
        for (int i = 0; i < 100; ++i) {
            if (w.changed()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    fs::path dir;
};

TEST_P(FileWatchTest, SeesSavesInPlaceAndByRenameOfWatchedFilesOnly) {
    const bool polling = GetParam();
    FileWatch w;
    w.watch({dir / "scene.yaml"}, polling);
    EXPECT_EQ(w.usesInotify(), !polling);
    EXPECT_FALSE(seen(w));

    std::ofstream(dir / "other.txt") << "changed, but not watched";
    EXPECT_FALSE(seen(w));

    std::ofstream(dir / "scene.yaml") << "saved in place";
    EXPECT_TRUE(seen(w));
    EXPECT_FALSE(w.changed()) << "one report per change";

    // As editors save: a new file renamed over the old one.
    std::ofstream(dir / ".scene.yaml.tmp") << "saved by rename, longer";
    fs::rename(dir / ".scene.yaml.tmp", dir / "scene.yaml");
    EXPECT_TRUE(seen(w));

    fs::remove(dir / "scene.yaml");
    EXPECT_TRUE(seen(w));
}

INSTANTIATE_TEST_SUITE_P(InotifyAndPolling, FileWatchTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Polling" : "Inotify"; });

} // namespace
} // namespace lantern
