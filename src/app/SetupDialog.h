#pragma once
// The setup dialog drawn with Dear ImGui in a small window of its own:
// resolution, aspect ratio, quality and sampling lists, the FullScreen
// check box, "start" and "exit". Enter starts, Escape exits.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/SetupDialogLayout.h"
#include "app/SetupDialogModel.h"

struct SDL_Window;
struct ImGuiContext;

namespace lantern {

// The primary display's modes, through SDL (video must be initialised).
std::vector<DisplayModeInfo> sdlDisplayModes();

class SetupDialog {
  public:
    enum class Outcome { Running, Start, Exit };

    SetupDialog();
    ~SetupDialog();
    SetupDialog(const SetupDialog&) = delete;
    SetupDialog& operator=(const SetupDialog&) = delete;

    // Opens the dialog window, at least width x height pixels (wider or
    // taller when its texts need it). False, with `error` set, when it
    // cannot.
    static constexpr int kDefaultWidth = 420, kDefaultHeight = 200;
    bool open(int width = kDefaultWidth, int height = kDefaultHeight);
    // One round: handles pending events, refreshes the resolution list,
    // draws. Returns the outcome so far.
    Outcome step();
    void close();

    SetupDialogModel& model() { return *model_; }
    Outcome outcome() const { return outcome_; }
    SDL_Window* window() const { return window_; }
    // Screen rectangle (x, y, w, h in window pixels) of a control as last
    // drawn: "start", "exit", "FullScreen", "label:<text>" for a list's
    // label, or "<list>:<line>" (resolution, aspect, quality, sampling).
    struct Rect {
        float x, y, w, h;
    };
    const std::map<std::string, Rect>& controls() const { return controls_; }
    const SetupDialogLayout& layout() const { return layout_; }
    // Keeps a copy of every picture drawn from now on (for checking the
    // dialog's look); the last one is width x height RGBA, top row first.
    void setKeepPictures(bool keep) { keepPictures_ = keep; }
    const std::vector<uint8_t>& picture(int& width, int& height) const {
        width = pictureWidth_;
        height = pictureHeight_;
        return picture_;
    }

    std::string error;

  private:
    void draw();
    void drawBanner();
    void keepPicture(int width, int height);

    std::unique_ptr<SetupDialogModel> model_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    bool videoStarted_ = false;
    Outcome outcome_ = Outcome::Running;
    std::map<std::string, Rect> controls_;
    SetupDialogLayout layout_{};
    int requestedWidth_ = kDefaultWidth, requestedHeight_ = kDefaultHeight;
    bool keepPictures_ = false;
    std::vector<uint8_t> picture_;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    bool haveMouse_ = false;
    float mouseX_ = 0, mouseY_ = 0;
};

// Runs the dialog until "start" or "exit". Returns true for "start" with
// the choices in `settings`; false for "exit" and when no dialog could be
// shown (then `error` says why).
bool runSetupDialog(DisplaySettings& settings, std::string& error);

} // namespace lantern
