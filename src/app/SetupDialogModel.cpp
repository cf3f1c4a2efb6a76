/*
 * Turns the line numbers picked in four lists into display settings. The quality, sampling and
 * aspect lists are fixed and their lines index the value tables. The resolution list is built by
 * the constructor and again by refreshResolutions() when fullScreen has changed; a rebuild looks
 * for the earlier size by value, because its line number can differ between the two lists.
 */
#include "app/SetupDialogModel.h"

namespace lantern {

const int32_t kQualityValues[5] = {0, 1, 2, 3, 4};
const int32_t kSamplingValues[3] = {0, 2, 4};
const float kAspectValues[4] = {4.0f / 3.0f, 5.0f / 4.0f, 16.0f / 9.0f, 16.0f / 10.0f};

namespace {
constexpr SetupDialogModel::Resolution kWindowedSizes[] = {
    {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
constexpr SetupDialogModel::Resolution kDefaultSize = {1024, 768};
} // namespace

SetupDialogModel::SetupDialogModel(std::function<std::vector<DisplayModeInfo>()> modes)
    : modes_(std::move(modes)), qualityLines_{"Poor", "Low", "Medium", "High", "Ultra"},
      samplingLines_{"No", "2x", "4x"}, aspectLines_{"4:3", "5:4", "16:9", "16:10"} {
    refreshResolutions();
}

void SetupDialogModel::selectResolution(int line) {
    // An invalid line leaves the earlier selection in place.
    if (line < 0 || line >= int(resolutions_.size())) return;
    resolutionLine_ = line;
    sizeChosen_ = true;
}

void SetupDialogModel::refreshResolutions() {
    if (built_ && builtFullScreen_ == fullScreen) return;
    buildResolutions();
}

void SetupDialogModel::buildResolutions() {
    Resolution remembered = sizeChosen_ ? resolutions_[resolutionLine_] : kDefaultSize;
    resolutions_.clear();
    resolutionLines_.clear();
    if (fullScreen) {
        for (const DisplayModeInfo& m : modes_ ? modes_() : std::vector<DisplayModeInfo>{}) {
            if (m.bitsPerPixel != 32) continue;
            bool seen = false;
            for (const Resolution& r : resolutions_)
                seen = seen || (r.width == m.width && r.height == m.height);
            // A size listed more than once, such as for two refresh rates, gets one line, at its
            // first place.
            if (!seen) resolutions_.push_back({m.width, m.height});
        }
    } else {
        resolutions_.assign(std::begin(kWindowedSizes), std::end(kWindowedSizes));
    }
    for (const Resolution& r : resolutions_)
        resolutionLines_.push_back(std::to_string(r.width) + "x" + std::to_string(r.height));
    built_ = true;
    builtFullScreen_ = fullScreen;

    for (size_t i = 0; i < resolutions_.size(); ++i)
        if (resolutions_[i].width == remembered.width && resolutions_[i].height == remembered.height) {
            resolutionLine_ = int(i);
            sizeChosen_ = true;
            return;
        }
    // The remembered size is not offered. A kept line number that no
    // longer exists, or none at all, would leave "start" without a size:
    // the first line is taken instead (the display's largest mode).
    if (resolutionLine_ < 0 || resolutionLine_ >= int(resolutions_.size()))
        resolutionLine_ = resolutions_.empty() ? -1 : 0;
}

DisplaySettings SetupDialogModel::result() const {
    DisplaySettings s;
    s.samples = kSamplingValues[samplingLine];
    s.quality = kQualityValues[qualityLine];
    s.aspectRatio = kAspectValues[aspectLine];
    s.fullScreen = fullScreen;
    s.msLinear = msLinear;
    s.vertexTextures = true;
    // No line is selected when full screen offers no 32-bit mode; 1024x768 is used then.
    Resolution r = resolutionLine_ >= 0 ? resolutions_[resolutionLine_] : kDefaultSize;
    s.width = r.width;
    s.height = r.height;
    return s;
}

} // namespace lantern
