// The setup dialog's lists and rules, with the display's modes injected.

#include <gtest/gtest.h>

#include "app/SetupDialogModel.h"

namespace lantern {
namespace {

std::vector<DisplayModeInfo> typicalDisplay() {
    return {{1920, 1080, 32}, {1920, 1080, 32}, // the same size at two refresh rates
            {1600, 1200, 16},                   // 16-bit: not offered
            {1280, 1024, 32}, {1024, 768, 32},  {1024, 768, 16}, {800, 600, 32}, {640, 400, 32}};
}

TEST(SetupDialogModel, DefaultsGiveTheUsualStart) {
    SetupDialogModel m(typicalDisplay);
    DisplaySettings s = m.result();
    EXPECT_EQ(s.samples, 2);
    EXPECT_EQ(s.quality, 2);
    EXPECT_EQ(s.aspectRatio, 1.3333334f);
    EXPECT_TRUE(s.fullScreen);
    EXPECT_TRUE(s.msLinear);
    EXPECT_TRUE(s.vertexTextures);
    EXPECT_EQ(s.width, 1024);
    EXPECT_EQ(s.height, 768);
}

TEST(SetupDialogModel, ListsInTheirOrder) {
    SetupDialogModel m(typicalDisplay);
    EXPECT_EQ(m.qualityLines(), (std::vector<std::string>{"Poor", "Low", "Medium", "High", "Ultra"}));
    EXPECT_EQ(m.samplingLines(), (std::vector<std::string>{"No", "2x", "4x"}));
    EXPECT_EQ(m.aspectLines(), (std::vector<std::string>{"4:3", "5:4", "16:9", "16:10"}));
    // Full screen: 32-bit modes only, each size once, in the display's order.
    EXPECT_EQ(m.resolutionLines(),
              (std::vector<std::string>{"1920x1080", "1280x1024", "1024x768", "800x600", "640x400"}));
    EXPECT_EQ(m.resolutionLine(), 2);

    m.aspectLine = 2;
    m.samplingLine = 2;
    m.qualityLine = 4;
    DisplaySettings s = m.result();
    EXPECT_EQ(s.aspectRatio, 1.7777778f);
    EXPECT_EQ(s.samples, 4);
    EXPECT_EQ(s.quality, 4);
}

TEST(SetupDialogModel, FullScreenRebuildsAndKeepsTheSize) {
    SetupDialogModel m(typicalDisplay);
    m.selectResolution(1); // 1280x1024, also a windowed size
    m.toggleFullScreen();
    m.refreshResolutions();
    EXPECT_EQ(m.resolutionLines(),
              (std::vector<std::string>{"640x480", "800x600", "1024x768", "1280x1024", "1600x1200"}));
    EXPECT_EQ(m.resolutionLine(), 3);
    DisplaySettings s = m.result();
    EXPECT_FALSE(s.fullScreen);
    EXPECT_EQ(s.width, 1280);

    // A size the display lacks keeps its line number.
    m.selectResolution(4); // 1600x1200: the display offers it only at 16 bits
    m.toggleFullScreen();
    m.refreshResolutions();
    EXPECT_EQ(m.resolutionLine(), 4);
    EXPECT_EQ(m.result().width, 640);
}

TEST(SetupDialogModel, RebuildsOnlyWhenFullScreenChanged) {
    int calls = 0;
    SetupDialogModel m([&] {
        ++calls;
        return typicalDisplay();
    });
    m.refreshResolutions();
    m.refreshResolutions();
    EXPECT_EQ(calls, 1);
    m.toggleFullScreen();
    m.toggleFullScreen();
    m.refreshResolutions(); // same state as at the last build
    EXPECT_EQ(calls, 1);
}

TEST(SetupDialogModel, AlwaysLeavesASizeToStartWith) {
    // A display without 1024x768: the first line (its largest mode).
    SetupDialogModel m([] { return std::vector<DisplayModeInfo>{{1280, 1024, 32}, {800, 600, 32}}; });
    EXPECT_EQ(m.resolutionLine(), 0);
    EXPECT_EQ(m.result().width, 1280);

    // That stand-in is no choice of the viewer's: unticking FullScreen
    // looks for the default size again and finds it among the windowed ones.
    SetupDialogModel wide([] { return std::vector<DisplayModeInfo>{{1920, 1080, 32}, {1366, 768, 32}}; });
    EXPECT_EQ(wide.result().width, 1920);
    wide.toggleFullScreen();
    wide.refreshResolutions();
    EXPECT_EQ(wide.resolutionLine(), 2);
    EXPECT_EQ(wide.result().width, 1024);
    EXPECT_EQ(wide.result().height, 768);

    // A line number beyond a shorter rebuilt list falls back to the first.
    SetupDialogModel n([] { return std::vector<DisplayModeInfo>{{1280, 1024, 32}}; });
    n.toggleFullScreen();
    n.refreshResolutions();
    n.selectResolution(4); // 1600x1200
    n.toggleFullScreen();
    n.refreshResolutions();
    EXPECT_EQ(n.resolutionLine(), 0);
    EXPECT_EQ(n.result().width, 1280);

    // No 32-bit modes at all: the default size.
    SetupDialogModel e([] { return std::vector<DisplayModeInfo>{{640, 480, 16}}; });
    EXPECT_EQ(e.resolutionLine(), -1);
    EXPECT_EQ(e.result().width, 1024);
    EXPECT_EQ(e.result().height, 768);
}

} // namespace
} // namespace lantern
