/*
 * Opens an SDL window with an OpenGL context, turns SDL events into a quit flag, a seek counter
 * and character key events, and spaces out frames when vertical sync is absent. create falls back
 * through lower sample counts until tryCreate succeeds; after that the frame loop calls
 * pumpMessages and present. destroy undoes whatever part of create took effect, so it serves
 * failed attempts, a repeated create and the destructor alike.
 */
#include "platform/Window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "glsl/Program.h"

namespace lantern {

const char* const kWindowCaption = "Brenk 03 - Under Lanterns";

DemoWindow::~DemoWindow() {
    destroy();
}

bool DemoWindow::tryCreate(const DisplaySettings& settings, int samples, bool visible) {
    // SDL reads these attributes when it creates the window, so they come first; the reset drops
    // what an earlier attempt had asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);

    // The window starts hidden so that a full-screen mode can be chosen
    // before it appears.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (settings.fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    window_ = SDL_CreateWindow(kWindowCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                               settings.height, flags);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    if (settings.fullScreen) {
        SDL_DisplayMode mode{SDL_PIXELFORMAT_RGB888, settings.width, settings.height, 0, nullptr};
        SDL_SetWindowDisplayMode(window_, &mode);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = SDL_GetError();
        // The window goes too, so the next attempt with another sample count starts from nothing
        // and isOpen stays false.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    GLint buffers = 0, got = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &got);
    // The driver may grant another count than the one asked for, so samples_ takes what the
    // context reports.
    samples_ = buffers > 0 ? got : 0;
    if (visible) SDL_ShowWindow(window_);
    return true;
}

bool DemoWindow::create(const DisplaySettings& settings, const WindowConfig& config) {
    destroy();
    error.clear();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    quitRequested_ = false;
    seekSeconds_ = 0;
    fullScreen_ = settings.fullScreen;

    // A multisampled format first; when the driver refuses it, the next
    // count, and at last an ordinary single-sampled window.
    bool made = false;
    for (int samples : config.sampleAttempts)
        if (samples > 0 && (made = tryCreate(settings, samples, config.visible))) break;
    if (!made && !tryCreate(settings, 0, config.visible)) {
        // Shuts the video subsystem down again; the error text from the last tryCreate is left
        // alone.
        destroy();
        return false;
    }
    if (fullScreen_) SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glViewport(0, 0, w, h);

    pace_ = config.pace;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    // Offscreen buffers accept a swap interval without ever waiting for one.
    vsync_ = !offscreen && SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync_) SDL_GL_SetSwapInterval(0);
    SDL_DisplayMode mode;
    int refresh = 60;
    // A rate below 24, including the 0 SDL gives for an unknown one, leaves the 60 Hz default.
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 24) refresh = mode.refresh_rate;
    period_ = SDL_GetPerformanceFrequency() / uint64_t(refresh);
    deadline_ = 0;
    return true;
}

int DemoWindow::width() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int DemoWindow::height() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

// Reading empties the counter, so each press is handed out once: Right, Right, Left gives 1, and
// the next call 0.
int32_t DemoWindow::takeSeekSeconds() {
    int32_t s = seekSeconds_;
    seekSeconds_ = 0;
    return s;
}

void DemoWindow::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        quitRequested_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested_ = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_) {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window_, &w, &h);
            glViewport(0, 0, w, h);
        }
        break;
    case SDL_KEYDOWN:
        // Held arrows repeat like separate presses.
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
            quitRequested_ = true;
            break;
        case SDLK_RIGHT:
            ++seekSeconds_;
            break;
        case SDLK_LEFT:
            --seekSeconds_;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    keys_.feed(event, keyEvents_);
}

void DemoWindow::pumpMessages() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleEvent(event);
    // Runs once the queue is drained, before the callbacks. A callback must not pump again,
    // because the loop below is still walking keyEvents_.
    keys_.flush(keyEvents_);
    if (onCharacterKey)
        for (const CharacterKeyEvent& e : keyEvents_)
            onCharacterKey(e);
    keyEvents_.clear();
    if (onPumped) onPumped();
}

// Waits after the swap. With a period of 100 ticks and a deadline of 1000, arriving at 940 waits
// 60 and sets 1100; arriving at 1050 waits not at all and still sets 1100, so small delays are
// caught up; arriving at 1101 starts over at 1201.
void DemoWindow::present(bool pace) {
    if (!window_) return;
    SDL_GL_SwapWindow(window_);
    if (!pace || !pace_ || vsync_) return;
    uint64_t now = SDL_GetPerformanceCounter();
    if (deadline_ == 0 || now > deadline_ + period_) {
        deadline_ = now + period_; // first frame, or fell behind: start over
        return;
    }
    if (now < deadline_) {
        // Whole milliseconds, rounded down; a remainder under one millisecond is not waited for.
        uint64_t wait = (deadline_ - now) * 1000 / SDL_GetPerformanceFrequency();
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait));
    }
    deadline_ += period_;
}

// Goes from context to window to video subsystem, the reverse of creation. Each step tests and
// clears its own member, so a second call does nothing.
void DemoWindow::destroy() {
    if (context_) {
        // Program names die with the context; a later window's programs
        // may take the same names.
        forgetSharedPrograms();
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) {
        // Destroying a full-screen window gives the desktop its mode back.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        // fullScreen_ still describes the window being closed, since create calls destroy before
        // storing the new setting.
        if (fullScreen_) SDL_ShowCursor(SDL_ENABLE);
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

} // namespace lantern
