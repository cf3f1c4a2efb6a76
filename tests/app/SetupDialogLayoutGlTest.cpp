// The setup dialog's columns come from the measured widths of their texts:
// the layout on its own with a wide font, and the real dialog under X at
// two window sizes, checked on its own picture (no text in the gaps between
// columns, nothing cut at the window's edge).

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Bitmap/PngCodec.h"
#include "X11Video.h"
#include "app/SetupDialog.h"
#include "app/SetupDialogLayout.h"

namespace lantern {
namespace {

// Every column holds its label and its widest line, the columns do not
// overlap, and the right column ends inside the window.
void expectColumnsFit(const SetupDialogLayout& L, const TextWidth& width, const DialogTexts& texts,
                      const DialogMetrics& m) {
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(L.lists[i].w, width(texts.labels[i])) << texts.labels[i];
        for (const auto& line : texts.lines[i])
            EXPECT_GE(L.lists[i].w, width(line) + 2 * m.framePaddingX) << line;
        const float next = i + 1 < 4 ? L.lists[i + 1].x : L.right.x;
        EXPECT_LT(L.lists[i].x + L.lists[i].w, next) << texts.labels[i];
    }
    EXPECT_GE(L.right.w, m.frameHeight + m.innerSpacingX + width(texts.checkBox));
    EXPECT_LE(L.right.x + L.right.w, L.width);
    EXPECT_GE(L.listHeight, 5 * m.lineHeight);
    EXPECT_LE(L.listTop + L.listHeight, L.height);
}

TEST(SetupDialogLayout, ColumnsHoldTheirTextsAtAnyFontAndWindowSize) {
    DialogTexts texts;
    texts.lines = {std::vector<std::string>{"640x480", "1024x768", "3840x2160"},
                   {"4:3", "16:10"},
                   {"Poor", "Medium", "Ultra"},
                   {"No", "4x"}};
    DialogMetrics m;
    struct Case {
        float perChar, minWidth, minHeight;
    } cases[] = {{7, 420, 200}, {7, 700, 320}, {11, 420, 200}, {16, 200, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.perChar << " px a character, " << c.minWidth << "x" << c.minHeight);
        TextWidth width = [&](const std::string& s) { return c.perChar * float(s.size()); };
        SetupDialogLayout L = layoutSetupDialog(width, texts, m, c.minWidth, c.minHeight);
        EXPECT_GE(L.width, c.minWidth);
        EXPECT_GE(L.height, c.minHeight);
        expectColumnsFit(L, width, texts, m);
    }
    // A window wider than needed spreads the columns instead of widening
    // them.
    TextWidth seven = [](const std::string& s) { return 7.0f * float(s.size()); };
    SetupDialogLayout narrow = layoutSetupDialog(seven, texts, m, 0, 0);
    SetupDialogLayout wide = layoutSetupDialog(seven, texts, m, narrow.width + 200, 0);
    EXPECT_EQ(wide.lists[1].w, narrow.lists[1].w);
    EXPECT_GT(wide.right.x, narrow.right.x + 150);
}

class SetupDialogPicture : public ::testing::TestWithParam<std::pair<int, int>> {
  protected:
    void SetUp() override {
        std::string why;
        if (!test::startX11Video(why)) GTEST_SKIP() << why;
        started = true;
    }
    void TearDown() override {
        dialog.close();
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    bool started = false;
    SetupDialog dialog;
};

TEST_P(SetupDialogPicture, LabelsAndCheckBoxAreNotCut) {
    const auto [askW, askH] = GetParam();
    ASSERT_TRUE(dialog.open(askW, askH)) << dialog.error;
    dialog.setKeepPictures(true);
    // A few rounds: the first may resize the window to the layout.
    for (int i = 0; i < 6; ++i) {
        dialog.step();
        SDL_Delay(20);
    }
    int w = 0, h = 0;
    const std::vector<uint8_t>& rgba = dialog.picture(w, h);
    ASSERT_GE(w, askW);
    ASSERT_GE(h, askH);
    const SetupDialogLayout& L = dialog.layout();
    EXPECT_EQ(w, int(std::ceil(L.width)));

    // Kept for a person to look at when asked for.
    if (const char* out = std::getenv("LANTERN_TEST_OUT")) {
        Bitmap picture(w, h);
        std::memcpy(picture.bytes(), rgba.data(), rgba.size());
        std::string error;
        writePngFile(
            picture,
            (std::filesystem::path(out) / ("setup-dialog-" + std::to_string(askW) + ".png")).string(), error);
    }

    // Text is light on a dark background: in the label row, the gaps
    // between columns hold no light pixel, so no label runs into the next.
    auto light = [&](int x, int y) {
        const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return p[0] > 120 && p[1] > 120 && p[2] > 120;
    };
    const int rowTop = int(L.labelTop), rowBottom = int(L.listTop) - 2;
    int labelPixels = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int gapFrom = int(std::ceil(L.lists[i].x + L.lists[i].w)) + 1;
        const int gapTo = int(i + 1 < 4 ? L.lists[i + 1].x : L.right.x) - 1;
        for (int y = rowTop; y < rowBottom; ++y) {
            for (int x = int(L.lists[i].x); x < gapFrom; ++x)
                labelPixels += light(x, y);
            for (int x = gapFrom; x < gapTo; ++x)
                EXPECT_FALSE(light(x, y)) << "label " << i << " at " << x << "," << y;
        }
    }
    EXPECT_GT(labelPixels, 100) << "no label drawn";
    // The check box's text ends inside the window with a margin of dark
    // pixels after it.
    auto box = dialog.controls().find("FullScreen");
    ASSERT_NE(box, dialog.controls().end());
    EXPECT_LE(box->second.x + box->second.w, float(w) - 4);
    for (int y = int(box->second.y); y < int(box->second.y + box->second.h); ++y)
        for (int x = w - 3; x < w; ++x)
            EXPECT_FALSE(light(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(TwoWindowSizes, SetupDialogPicture,
                         ::testing::Values(std::make_pair(SetupDialog::kDefaultWidth,
                                                          SetupDialog::kDefaultHeight),
                                           std::make_pair(640, 300)));

} // namespace
} // namespace lantern
