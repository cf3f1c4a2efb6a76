// Render progress into a log: one line at each tenth of the frames, with
// the frames, the time spent and the time left.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "app/RenderProgress.h"

using namespace lantern;

namespace {

// Feeds a RenderProgress the counts 1 to `total` in order, logging to a temporary file, then reads
// that file back line by line. Each returned string keeps its newline, which the tests' pattern
// expects.
std::vector<std::string> logLines(int64_t total) {
    std::FILE* log = std::tmpfile();
    {
        // The inner scope destroys the progress object before the log is rewound and read, so it
        // can't write to the file afterwards.
        RenderProgress progress(total, nullptr, log);
        for (int64_t done = 1; done <= total; ++done)
            progress.frameDone(done);
    }
    std::rewind(log);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, log))
        lines.emplace_back(line);
    std::fclose(log);
    return lines;
}

TEST(RenderProgress, ALogGetsALineAtEveryTenthOfTheFrames) {
    const std::vector<std::string> lines = logLines(25);
    ASSERT_EQ(lines.size(), 10u);
    const std::regex shape(R"(lantern: frame (\d+) of 25 \((\d+) %\), \d+\.\d s so far, about \d+ s left\n)");
    // A tenth is logged at the first frame that reaches it: 10 % of 25 is 2.5, so frame 3; 20 % is
    // frame 5.
    const int frames[] = {3, 5, 8, 10, 13, 15, 18, 20, 23, 25};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
        EXPECT_EQ(std::stoi(m[1]), frames[i]);
        EXPECT_EQ(std::stoi(m[2]), int(i + 1) * 10);
    }
}

TEST(RenderProgress, FewFramesLogEachTenthReachedOnceAndOneFrameNothing) {
    const std::vector<std::string> three = logLines(3);
    ASSERT_EQ(three.size(), 3u);
    // Frame 1 of 3 is 33 %, shown as the tenth reached, 30; the tenths passed on the way get no
    // line of their own. Searching from position 0 makes this a prefix test, leaving the varying
    // times out.
    EXPECT_EQ(three[0].rfind("lantern: frame 1 of 3 (30 %)", 0), 0u) << three[0];
    EXPECT_EQ(three[2].rfind("lantern: frame 3 of 3 (100 %)", 0), 0u) << three[2];
    EXPECT_TRUE(logLines(1).empty());
}

} // namespace
