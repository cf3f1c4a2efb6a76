#pragma once
// The one demo window with its OpenGL compatibility context: created from
// the display settings, multisampled when the driver allows (4 samples,
// else 2, else none), double-buffered. Offers the frame loop its three
// operations: pump events, present, destroy. Owns the demo's own keys:
// Escape and closing quit, Right and Left queue a seek by whole seconds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DisplaySettings.h"
#include "platform/KeyTranslator.h"

struct SDL_Window;
typedef void* SDL_GLContext;

namespace lantern {

extern const char* const kWindowCaption;

struct WindowConfig {
    // Sample counts tried in order before a single-sampled window.
    std::vector<int> sampleAttempts = {4, 2};
    // Frames are paced to the display's refresh (or 60 Hz) when the driver
    // offers no vertical sync.
    bool pace = true;
    bool visible = true;
};

class DemoWindow {
  public:
    DemoWindow() = default;
    ~DemoWindow();
    DemoWindow(const DemoWindow&) = delete;
    DemoWindow& operator=(const DemoWindow&) = delete;

    // Uses width, height and fullScreen. A windowed demo gets a client area
    // of exactly width x height. Returns false, with `error` set, when no
    // window with a GL context could be made at all.
    bool create(const DisplaySettings& settings, const WindowConfig& config = {});
    // Handles every pending event without blocking, then runs onPumped.
    void pumpMessages();
    // Shows the finished frame; paced to the refresh unless told not to
    // (loading progress should not wait for the display).
    void present(bool pace = true);
    // Closes the window and restores the desktop mode and the cursor.
    void destroy();

    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* handle() const { return window_; }
    // Samples per pixel of the default framebuffer (0 when single-sampled).
    int samples() const { return samples_; }
    // Client size in pixels.
    int width() const;
    int height() const;

    // Escape or closing the window was seen.
    bool quitRequested() const { return quitRequested_; }
    // Whole seconds queued by Right (+1) and Left (-1) since the last take;
    // several presses between two frames add up.
    int32_t takeSeekSeconds();
    int32_t pendingSeekSeconds() const { return seekSeconds_; }

    // Character key presses and releases for key bindings.
    std::function<void(const CharacterKeyEvent&)> onCharacterKey;
    // Runs at the end of every pump (timers that must fire on this thread).
    std::function<void()> onPumped;

    std::string error;

  private:
    bool tryCreate(const DisplaySettings& settings, int samples, bool visible);
    void handleEvent(const SDL_Event& event);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
    bool fullScreen_ = false;
    int samples_ = 0;
    bool quitRequested_ = false;
    int32_t seekSeconds_ = 0;
    KeyTranslator keys_;
    std::vector<CharacterKeyEvent> keyEvents_;

    bool pace_ = true;
    bool vsync_ = false;
    uint64_t period_ = 0;   // performance-counter ticks per frame
    uint64_t deadline_ = 0; // earliest count for the next present
};

} // namespace lantern
