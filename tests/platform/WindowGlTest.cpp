// The demo window on SDL's offscreen driver: context, multisample
// fallback, presenting. Real window-system behaviour (sizes, keys) is
// tested under X in the app tests.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <cstring>

#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"
#include "platform/GlStartup.h"
#include "platform/Window.h"

namespace lantern {
namespace {

DisplaySettings windowed(int w, int h) {
    DisplaySettings s;
    s.width = w;
    s.height = h;
    s.fullScreen = false;
    return s;
}

TEST(DemoWindow, CompatibilityContextWithMultisampling) {
    DemoWindow window;
    ASSERT_TRUE(window.create(windowed(320, 240), {{4, 2}, false, false})) << window.error;
    EXPECT_STREQ(SDL_GetWindowTitle(window.handle()), "Brenk 03 - Under Lanterns");
    // Fixed-function calls work: a compatibility profile.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(window.samples(), 4);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 240);
    EXPECT_EQ(window.width(), 320);
    EXPECT_EQ(window.height(), 240);
}

TEST(DemoWindow, FallsBackWhenASampleCountIsRefused) {
    // llvmpipe offers 4 samples only: 8 is refused, and the next count or
    // the single-sampled window is used instead.
    struct Case {
        std::vector<int> attempts;
        int samples;
    } cases[] = {{{8, 4}, 4}, {{8}, 0}, {{}, 0}};
    for (const Case& c : cases) {
        DemoWindow window;
        ASSERT_TRUE(window.create(windowed(64, 64), {c.attempts, false, false})) << window.error;
        EXPECT_EQ(window.samples(), c.samples) << c.attempts.size();
        GLint buffers = -1;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        EXPECT_EQ(buffers, c.samples > 0 ? 1 : 0);
    }
}

TEST(DemoWindow, PresentsWhatWasDrawn) {
    DemoWindow window;
    ASSERT_TRUE(window.create(windowed(32, 32), {{}, false, false})) << window.error;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.present();
    // After the swap the front buffer holds the frame.
    glReadBuffer(GL_FRONT);
    unsigned char pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    window.pumpMessages();
    EXPECT_FALSE(window.quitRequested());
    window.destroy();
    EXPECT_FALSE(window.isOpen());
}

// A program a build still holds when its window goes is not handed out in
// the next window, where its name may already stand for another program.
TEST(DemoWindow, SharedProgramsGoWithTheirWindow) {
    const char* white = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const char* black = "#version 120\nvoid main() { gl_FragColor = vec4(0.0); }\n";
    std::string error;
    DemoWindow first;
    ASSERT_TRUE(first.create(windowed(16, 16), {{}, false, false})) << first.error;
    ASSERT_TRUE(prepareDemoGl(error)) << error;
    const BuiltProgram kept = buildFragmentProgram(white); // never given back
    ASSERT_TRUE(kept.ok);
    first.destroy();
    EXPECT_EQ(sharedProgramCount(), 0);

    DemoWindow second;
    ASSERT_TRUE(second.create(windowed(16, 16), {{}, false, false})) << second.error;
    ASSERT_TRUE(prepareDemoGl(error)) << error;
    BuiltProgram other = buildFragmentProgram(black);
    BuiltProgram again = buildFragmentProgram(white);
    ASSERT_TRUE(other.ok && again.ok);
    EXPECT_NE(again.program, other.program);
    deleteProgram(other);
    deleteProgram(again);
    EXPECT_EQ(sharedProgramCount(), 0);
}

} // namespace
} // namespace lantern
