#pragma once
// Real X input for window tests under Xvfb: key and pointer events sent
// through the XTEST extension, so SDL receives them exactly as it would
// from a keyboard and a mouse. Loaded at run time; tests skip when there is
// no X display or no XTEST library.

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <SDL.h>

#include "X11Video.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace lantern::test {

class XInput {
  public:
    XInput() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11_ || !xtst_) return;
        openDisplay_ = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        closeDisplay_ = reinterpret_cast<int (*)(Display*)>(dlsym(x11_, "XCloseDisplay"));
        keysymToKeycode_ = reinterpret_cast<KeyCode (*)(Display*, KeySym)>(dlsym(x11_, "XKeysymToKeycode"));
        sync_ = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11_, "XSync"));
        fakeKey_ = reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(
            dlsym(xtst_, "XTestFakeKeyEvent"));
        fakeButton_ = reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(
            dlsym(xtst_, "XTestFakeButtonEvent"));
        fakeMotion_ = reinterpret_cast<int (*)(Display*, int, int, int, unsigned long)>(
            dlsym(xtst_, "XTestFakeMotionEvent"));
        if (!openDisplay_ || !closeDisplay_ || !keysymToKeycode_ || !sync_ || !fakeKey_ || !fakeButton_ ||
            !fakeMotion_)
            return;
        // A connection refused right after another client left is tried again.
        for (int attempt = 0; attempt < 10 && !display_; ++attempt) {
            display_ = openDisplay_(nullptr);
            if (!display_) SDL_Delay(50);
        }
    }
    // The libraries stay loaded: SDL holds its own references to libX11.
    ~XInput() {
        if (display_) closeDisplay_(display_);
    }
    bool ok() const { return display_ != nullptr; }

    // Events are spaced a little: a release and a press with the same
    // server time look like the keyboard's auto-repeat to SDL.
    void key(KeySym sym, bool press) {
        fakeKey_(display_, keysymToKeycode_(display_, sym), press ? True : False, 0);
        sync_(display_, False);
        SDL_Delay(15);
    }
    void tap(KeySym sym) {
        key(sym, true);
        key(sym, false);
    }
    // Moves the pointer to window coordinates of an SDL window. Without a
    // window manager the keyboard follows the pointer, so this also gives
    // the window the keys.
    void pointAt(SDL_Window* window, int x, int y) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        fakeMotion_(display_, -1, wx + x, wy + y, 0);
        sync_(display_, False);
    }
    void click() {
        fakeButton_(display_, 1, True, 0);
        sync_(display_, False);
        fakeButton_(display_, 1, False, 0);
        sync_(display_, False);
    }

  private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Display* display_ = nullptr;
    Display* (*openDisplay_)(const char*) = nullptr;
    int (*closeDisplay_)(Display*) = nullptr;
    KeyCode (*keysymToKeycode_)(Display*, KeySym) = nullptr;
    int (*sync_)(Display*, Bool) = nullptr;
    int (*fakeKey_)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*fakeButton_)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*fakeMotion_)(Display*, int, int, int, unsigned long) = nullptr;
};

} // namespace lantern::test
