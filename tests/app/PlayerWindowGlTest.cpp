// The player's window, keys and setup dialog in a real X window system
// (a private Xvfb), with input sent through XTEST. Skipped when neither
// Xvfb nor a display is available.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <functional>
#include <memory>

#include "XInput.h"
#include "app/SetupDialog.h"
#include "core/KeyBind.h"
#include "platform/Window.h"

namespace lantern {
namespace {

// How long to wait for an event before calling it lost. Waits end as soon
// as the event arrives, so the limit only matters on a loaded machine (or
// under sanitizers), where two seconds were not always enough.
constexpr double kEventLimit = 30.0;

// Counts the mouse-button releases SDL has taken from the window system.
int buttonReleases = 0;
int countReleases(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEBUTTONUP) ++buttonReleases;
    return 0;
}

// Whether SDL has seen the pointer arrive at (x, y) inside the window.
bool pointerIsAt(SDL_Window* window, int x, int y) {
    int px = -1, py = -1;
    SDL_GetMouseState(&px, &py);
    return SDL_GetMouseFocus() == window && px == x && py == y;
}

class PlayerWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!test::startX11Video(why)) GTEST_SKIP() << why;
        started = true;
        input = std::make_unique<test::XInput>();
        if (!input->ok()) GTEST_SKIP() << "no XTEST";
    }
    void TearDown() override {
        window.destroy();
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }

    void open(int w, int h) {
        DisplaySettings s;
        s.width = w;
        s.height = h;
        s.fullScreen = false;
        ASSERT_TRUE(window.create(s, {{4, 2}, false, true})) << window.error;
        window.pumpMessages();
        input->pointAt(window.handle(), w / 2, h / 2);
        ASSERT_TRUE(pumpUntil([&] { return pointerIsAt(window.handle(), w / 2, h / 2); }, kEventLimit));
    }

    // Pumps until the condition holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, double seconds) {
        Uint64 end = SDL_GetPerformanceCounter() + Uint64(seconds * SDL_GetPerformanceFrequency());
        for (;;) {
            window.pumpMessages();
            if (done()) return true;
            if (SDL_GetPerformanceCounter() > end) return false;
            SDL_Delay(2);
        }
    }

    bool started = false;
    std::unique_ptr<test::XInput> input;
    DemoWindow window;
};

TEST_F(PlayerWindow, ClientAreaIsTheChosenSize) {
    open(1024, 768);
    int w = 0, h = 0;
    SDL_GetWindowSize(window.handle(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    EXPECT_EQ(window.samples(), 4);
}

TEST_F(PlayerWindow, ArrowsAccumulateSeeksAndEscapeQuits) {
    open(320, 240);
    for (int i = 0; i < 3; ++i)
        input->tap(XK_Right);
    ASSERT_TRUE(pumpUntil([&] { return window.pendingSeekSeconds() == 3; }, kEventLimit))
        << window.pendingSeekSeconds();
    EXPECT_EQ(window.takeSeekSeconds(), 3);
    EXPECT_EQ(window.takeSeekSeconds(), 0); // consumed once

    // Left and Right between two frames cancel out.
    input->tap(XK_Left);
    input->tap(XK_Right);
    input->tap(XK_Left);
    ASSERT_TRUE(pumpUntil([&] { return window.pendingSeekSeconds() == -1; }, kEventLimit));
    input->tap(XK_Right);
    ASSERT_TRUE(pumpUntil([&] { return window.pendingSeekSeconds() == 0; }, kEventLimit));
    EXPECT_FALSE(window.quitRequested());

    input->tap(XK_Escape);
    EXPECT_TRUE(pumpUntil([&] { return window.quitRequested(); }, kEventLimit));
}

double now() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

TEST_F(PlayerWindow, TypedKeysReachKeyBinds) {
    open(320, 240);
    window.onCharacterKey = [](const CharacterKeyEvent& e) {
        keyBindKeyEvent(e.character, e.press, e.autoRepeat, now());
    };
    window.onPumped = [] { keyBindTick(now()); };

    KeyBind hold, pulse, toggle, shifted;
    auto bind = [](KeyBind& k, const char* key, int mode) {
        k.key.setValue(SimpleString(key));
        k.mode.setValue(mode);
        k.update();
    };
    bind(hold, "h", 3);
    bind(pulse, "p", 0);
    bind(toggle, "t", 2);
    bind(shifted, "H", 3);

    input->key(XK_h, true);
    ASSERT_TRUE(pumpUntil([&] { return hold.currentValue() == 1.0f; }, kEventLimit));
    EXPECT_EQ(shifted.currentValue(), 0.0f); // 'h' is not 'H'
    input->key(XK_h, false);
    ASSERT_TRUE(pumpUntil([&] { return hold.currentValue() == 0.0f; }, kEventLimit));

    input->key(XK_Shift_L, true);
    input->tap(XK_h);
    input->key(XK_Shift_L, false);
    EXPECT_TRUE(
        pumpUntil([&] { return shifted.currentValue() == 0.0f && hold.currentValue() == 0.0f; }, 0.2));

    // A pulse: 1 at the press, back to 0 by the timer checked while pumping.
    input->tap(XK_p);
    ASSERT_TRUE(pumpUntil([&] { return pulse.currentValue() == 1.0f; }, kEventLimit));
    double pressed = now();
    ASSERT_TRUE(pumpUntil([&] { return pulse.currentValue() == 0.0f; }, kEventLimit));
    EXPECT_GE(now() - pressed, 0.05);

    for (int i = 0; i < 3; ++i)
        input->tap(XK_t);
    ASSERT_TRUE(pumpUntil([&] { return toggle.currentValue() == 1.0f; }, kEventLimit));
    pumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(toggle.currentValue(), 1.0f); // 1, 0, 1
}

class SetupDialogX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!test::startX11Video(why)) GTEST_SKIP() << why;
        started = true;
        input = std::make_unique<test::XInput>();
        if (!input->ok()) GTEST_SKIP() << "no XTEST";
        ASSERT_TRUE(dialog.open()) << dialog.error;
        SDL_AddEventWatch(countReleases, nullptr);
        pointAt(5, 100);
    }
    void TearDown() override {
        SDL_DelEventWatch(countReleases, nullptr);
        dialog.close();
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    // Steps the dialog until it ends or `done` holds, at most for `seconds`.
    SetupDialog::Outcome run(
        double seconds, const std::function<bool()>& done = [] { return false; }) {
        Uint64 end = SDL_GetPerformanceCounter() + Uint64(seconds * SDL_GetPerformanceFrequency());
        SetupDialog::Outcome o;
        while ((o = dialog.step()) == SetupDialog::Outcome::Running && !done() &&
               SDL_GetPerformanceCounter() < end)
            SDL_Delay(5);
        return o;
    }
    // Steps the dialog a number of frames: the user interface acts on an
    // event in the frames after the one that saw it.
    void steps(int frames) {
        for (int i = 0; i < frames && dialog.step() == SetupDialog::Outcome::Running; ++i)
            SDL_Delay(5);
    }
    void pointAt(int x, int y) {
        input->pointAt(dialog.window(), x, y);
        run(kEventLimit, [&] { return pointerIsAt(dialog.window(), x, y); });
        ASSERT_TRUE(pointerIsAt(dialog.window(), x, y)) << "the pointer did not arrive";
        steps(2);
    }
    void clickOn(const std::string& control) {
        auto it = dialog.controls().find(control);
        ASSERT_NE(it, dialog.controls().end()) << control;
        pointAt(int(it->second.x + it->second.w / 2), int(it->second.y + it->second.h / 2));
        const int released = buttonReleases;
        input->click();
        run(kEventLimit, [&] { return buttonReleases > released; });
        ASSERT_GT(buttonReleases, released) << "the click did not arrive";
        steps(3);
    }

    bool started = false;
    std::unique_ptr<test::XInput> input;
    SetupDialog dialog;
};

TEST_F(SetupDialogX11, EnterStartsWithTheDefaults) {
    input->tap(XK_Return);
    ASSERT_EQ(run(kEventLimit), SetupDialog::Outcome::Start);
    DisplaySettings s = dialog.model().result();
    EXPECT_EQ(s.samples, 2);
    EXPECT_EQ(s.quality, 2);
    EXPECT_EQ(s.aspectRatio, 1.3333334f);
    EXPECT_TRUE(s.fullScreen);
    // The resolution is one of the display's own modes.
    auto lines = dialog.model().resolutionLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[dialog.model().resolutionLine()],
              std::to_string(s.width) + "x" + std::to_string(s.height));
}

TEST_F(SetupDialogX11, EscapeExits) {
    input->tap(XK_Escape);
    EXPECT_EQ(run(kEventLimit), SetupDialog::Outcome::Exit);
}

TEST_F(SetupDialogX11, ClicksChooseAWindowedSizeAndStart) {
    clickOn("FullScreen");
    EXPECT_FALSE(dialog.model().fullScreen);
    ASSERT_EQ(dialog.model().resolutionLines().size(), 5u);
    clickOn("resolution:3");
    clickOn("quality:4");
    clickOn("aspect:2");
    clickOn("start");
    ASSERT_EQ(dialog.outcome(), SetupDialog::Outcome::Start);
    DisplaySettings s = dialog.model().result();
    EXPECT_FALSE(s.fullScreen);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 1024);
    EXPECT_EQ(s.quality, 4);
    EXPECT_EQ(s.aspectRatio, 1.7777778f);
}

TEST_F(SetupDialogX11, ExitButton) {
    clickOn("exit");
    EXPECT_EQ(dialog.outcome(), SetupDialog::Outcome::Exit);
}

} // namespace
} // namespace lantern
