#pragma once
// The setup dialog drawn with Dear ImGui in a small window of its own:
// resolution, aspect ratio, quality and sampling lists, the FullScreen
// check box, "start" and "exit". Enter starts, Escape exits.

#include <map>
#include <memory>
#include <string>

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

    // Opens the dialog window. False, with `error` set, when it cannot.
    bool open();
    // One round: handles pending events, refreshes the resolution list,
    // draws. Returns the outcome so far.
    Outcome step();
    void close();

    SetupDialogModel& model() { return *model_; }
    Outcome outcome() const { return outcome_; }
    SDL_Window* window() const { return window_; }
    // Screen rectangle (x, y, w, h in window pixels) of a control as last
    // drawn: "start", "exit", "FullScreen", or "resolution:<line>".
    struct Rect {
        float x, y, w, h;
    };
    const std::map<std::string, Rect>& controls() const { return controls_; }

    std::string error;

private:
    void draw();
    void drawBanner();

    std::unique_ptr<SetupDialogModel> model_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    bool videoStarted_ = false;
    Outcome outcome_ = Outcome::Running;
    std::map<std::string, Rect> controls_;
    bool haveMouse_ = false;
    float mouseX_ = 0, mouseY_ = 0;
};

// Runs the dialog until "start" or "exit". Returns true for "start" with
// the choices in `settings`; false for "exit" and when no dialog could be
// shown (then `error` says why).
bool runSetupDialog(DisplaySettings& settings, std::string& error);

} // namespace lantern
