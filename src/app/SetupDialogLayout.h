#pragma once
// Where the setup dialog's controls go, from the measured widths of their
// texts: four labelled lists side by side (Resolution, AspectRatio,
// Quality, Sampling), then a column with the FullScreen check box and the
// "start" and "exit" buttons. No column is narrower than its label or its
// widest line, so no text runs into its neighbour whatever the font; a
// window wider than needed spreads the columns, a narrower one grows.

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace lantern {

// Sizes the drawing toolkit adds around texts, in pixels.
struct DialogMetrics {
    float framePaddingX = 4;   // inside a button or a list line
    float innerSpacingX = 4;   // between a check box's square and its text
    float frameHeight = 19;    // a button's height; the check box's square
    float scrollbarWidth = 14; // a list that scrolls
    float lineHeight = 17;     // one list line
    float textHeight = 13;
};

struct DialogTexts {
    std::array<std::string, 4> labels{"Resolution", "AspectRatio", "Quality", "Sampling"};
    std::array<std::vector<std::string>, 4> lines;
    std::string checkBox = "FullScreen", start = "start", exit = "exit";
};

struct SetupDialogLayout {
    struct Column {
        float x, w;
    };
    std::array<Column, 4> lists;
    Column right;
    float width, height;
    float bannerHeight, labelTop, listTop, listHeight;
    float buttonHeight;
};

using TextWidth = std::function<float(const std::string&)>;

// The layout for a window of at least minWidth x minHeight pixels.
SetupDialogLayout layoutSetupDialog(const TextWidth& textWidth, const DialogTexts& texts,
                                    const DialogMetrics& metrics, float minWidth, float minHeight);

} // namespace lantern
