#include "app/SetupDialogLayout.h"

#include <algorithm>

namespace lantern {

namespace {

constexpr float kMargin = 10;
constexpr float kMinGap = 12;
constexpr float kBannerHeight = 40;
constexpr float kMinRightWidth = 84;
constexpr int kMinListLines = 5; // the longest fixed list shows whole

} // namespace

SetupDialogLayout layoutSetupDialog(const TextWidth& textWidth, const DialogTexts& texts,
                                    const DialogMetrics& m, float minWidth, float minHeight) {
    SetupDialogLayout layout{};
    std::array<float, 4> widths{};
    for (size_t i = 0; i < 4; ++i) {
        float widest = 0;
        for (const std::string& line : texts.lines[i])
            widest = std::max(widest, textWidth(line));
        // Room for a scroll bar whether or not the list scrolls now: the
        // resolution list changes length with FullScreen.
        widths[i] = std::max(textWidth(texts.labels[i]), widest + 2 * m.framePaddingX + m.scrollbarWidth);
    }
    float right =
        std::max({kMinRightWidth, m.frameHeight + m.innerSpacingX + textWidth(texts.checkBox),
                  textWidth(texts.start) + 2 * m.framePaddingX, textWidth(texts.exit) + 2 * m.framePaddingX});
    float content = right;
    for (float w : widths)
        content += w;
    const float needed = 2 * kMargin + content + 4 * kMinGap;
    layout.width = std::max(minWidth, needed);
    // Extra width goes to the gaps, so columns keep their measured widths.
    const float gap = kMinGap + (layout.width - needed) / 4;
    float x = kMargin;
    for (size_t i = 0; i < 4; ++i) {
        layout.lists[i] = {x, widths[i]};
        x += widths[i] + gap;
    }
    layout.right = {x, right};

    layout.bannerHeight = kBannerHeight;
    layout.labelTop = kBannerHeight + 6;
    layout.listTop = layout.labelTop + m.textHeight + 7;
    layout.buttonHeight = std::max(24.0f, m.frameHeight);
    const float minList = kMinListLines * m.lineHeight + 2 * m.framePaddingX;
    // The right column: check box, then the two buttons under it.
    const float rightBottom = layout.listTop + m.frameHeight + 15 + 2 * layout.buttonHeight + 6;
    const float neededHeight = std::max(layout.listTop + minList, rightBottom) + kMargin;
    layout.height = std::max(minHeight, neededHeight);
    layout.listHeight = layout.height - kMargin - layout.listTop;
    return layout;
}

} // namespace lantern
