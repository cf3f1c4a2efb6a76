#pragma once
// What the setup dialog shows and what it leaves behind, apart from any
// drawing: the four lists with their values and line texts, the selected
// lines, the FullScreen and MSLinear flags, and the resolution list that is
// rebuilt whenever FullScreen changes (display modes in full screen, five
// fixed sizes in a window).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DisplaySettings.h"

namespace lantern {

struct DisplayModeInfo {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel; // 32 for a four-byte pixel, whatever its padding
};

class SetupDialogModel {
  public:
    // `modes` enumerates the primary display's modes in the display's own
    // order; it is asked anew at every full-screen rebuild.
    explicit SetupDialogModel(std::function<std::vector<DisplayModeInfo>()> modes);

    struct Resolution {
        int32_t width, height;
    };

    const std::vector<std::string>& qualityLines() const { return qualityLines_; }
    const std::vector<std::string>& samplingLines() const { return samplingLines_; }
    const std::vector<std::string>& aspectLines() const { return aspectLines_; }
    const std::vector<std::string>& resolutionLines() const { return resolutionLines_; }
    const std::vector<Resolution>& resolutions() const { return resolutions_; }

    int qualityLine = 2;  // "Medium"
    int samplingLine = 1; // "2x"
    int aspectLine = 0;   // "4:3"
    int resolutionLine() const { return resolutionLine_; }
    void selectResolution(int line);

    bool fullScreen = true;
    bool msLinear = true; // no visible control changes it

    void toggleFullScreen() { fullScreen = !fullScreen; }
    // Rebuilds the resolution list when FullScreen differs from its state
    // at the last build (or on first use); keeps the selected size when it
    // is among the new lines.
    void refreshResolutions();

    // The choices as display settings (vertexTextures stays 1: the driver
    // decides it later).
    DisplaySettings result() const;

  private:
    void buildResolutions();

    std::function<std::vector<DisplayModeInfo>()> modes_;
    std::vector<std::string> qualityLines_, samplingLines_, aspectLines_, resolutionLines_;
    std::vector<Resolution> resolutions_;
    int resolutionLine_ = -1;
    // False while the selected line is only the stand-in for a default size
    // the display lacks: a rebuild then looks for the default size again.
    bool sizeChosen_ = false;
    bool built_ = false;
    bool builtFullScreen_ = false;
};

// The values behind the lines, in line order.
extern const int32_t kQualityValues[5];
extern const int32_t kSamplingValues[3];
extern const float kAspectValues[4];

} // namespace lantern
