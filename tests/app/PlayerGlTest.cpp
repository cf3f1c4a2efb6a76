// The player's GL side on SDL's offscreen driver: the real context's entry
// points, GLSL helpers, progress frames and the frame function.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include "Operators/Render/RenderOperator.h"
#include "app/Frame.h"
#include "core/CompositeOperators.h"
#include "core/DemoContext.h"
#include "core/TimeOperators.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"
#include "platform/Window.h"

namespace lantern {
namespace {

// Draws small GL scenes into a 64x64 window and checks them by reading single pixels and GL state
// back. The fixture opens the window before it loads the entry points, since both the lookup and
// the GL strings need a current context, and then gives the demo context the same size. The shader
// tests build programs through the GLSL helpers, while the frame tests use an operator that fills
// the screen and logs its calls. Tracks go into the context returned by demoContext(), outside the
// fixture, so teardown resets its timeline.
constexpr int kSize = 64;

class PlayerGl : public ::testing::Test {
  protected:
    void SetUp() override {
        DisplaySettings s;
        s.width = kSize;
        s.height = kSize;
        s.fullScreen = false;
        // A failure returns from SetUp, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(window.create(s, {{}, false, false})) << window.error;
        missing = loadGlEntryPoints([](const char* n) { return SDL_GL_GetProcAddress(n); }, readGlStrings());
        demoContext().setResolution(kSize, kSize);
    }
    void TearDown() override {
        demoContext().resetTimeline();
        window.destroy();
    }

    // Coordinates count from the lower left corner, as glReadPixels does. The bytes are widened to
    // int so that failures print numbers rather than characters.
    std::array<int, 3> pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    DemoWindow window;
    std::vector<std::string> missing;
};

TEST_F(PlayerGl, TheContextOffersEverythingTheDemoNeeds) {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(missing.empty()) << missing.front();
    GLint units = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_GT(units, 0);
    EXPECT_EQ(hasExtension("GL_EXT_framebuffer_object"), true);
    // This name is a prefix of the one above, so a plain substring search would wrongly find it.
    EXPECT_EQ(hasExtension("GL_EXT_framebuffer"), false);
}

// Draws a full-screen quad with the program bound.
void drawQuad() {
    // The corners reach the window's edges only while both matrices are the identity.
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

TEST_F(PlayerGl, ProgramsCompileLinkAndTakeUniforms) {
    const char* fragment = "uniform vec4 color; uniform float scale;\n"
                           "void main() { gl_FragColor = vec4(color.rgb * scale, 1.0); }\n";
    GLuint shader = gl::glCreateShader(GL_FRAGMENT_SHADER);
    EXPECT_TRUE(compileShader(shader, 1, &fragment, nullptr));
    GLuint program = gl::glCreateProgram();
    gl::glAttachShader(program, shader);
    EXPECT_TRUE(linkProgram(program));

    // The lowest byte is red: from low to high the bytes are FF, 00, 80, FF.
    ColorOperator color(0xFF8000FFu); // red 255, green 0, blue 128
    FloatOperator scale(1.0f);
    // No vertex shader is attached, so the fixed-function matrices place the quad and have to be
    // reset first.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // glUniform calls write to the program in use, so it is bound before the values are set.
    gl::glUseProgram(program);
    setUniformColor(program, "color", color);
    setUniformFloatFrom(program, "scale", scale);
    setUniformInt(program, "noSuchUniform", 3); // location -1: ignored
    drawQuad();
    gl::glUseProgram(0);
    auto p = pixel(10, 10);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PlayerGl, FailuresReturnFalseAndPrintTheLog) {
    const char* broken = "void main() { gl_FragColor = undefinedThing; }\n";
    GLuint shader = gl::glCreateShader(GL_FRAGMENT_SHADER);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(compileShader(shader, 1, &broken, nullptr));
    std::string log = testing::internal::GetCapturedStderr();
    // Drivers word their logs differently, so only the identifier from the source is looked for.
    EXPECT_NE(log.find("undefinedThing"), std::string::npos) << log;

    // Stages that compile but disagree on a varying's type do not link.
    const char* vs = "varying vec3 v; void main() { v = vec3(1.0); gl_Position = gl_Vertex; }\n";
    const char* fs = "varying vec4 v; void main() { gl_FragColor = v; }\n";
    GLuint program = gl::glCreateProgram();
    gl::glAttachShader(program, createShader(GL_VERTEX_SHADER, vs));
    gl::glAttachShader(program, createShader(GL_FRAGMENT_SHADER, fs));
    // Capturing starts after both stages were compiled, so the text holds only what linking
    // prints.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(linkProgram(program));
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("linking program"), std::string::npos) << log;
}

TEST_F(PlayerGl, ProgressFrameDrawsTheGreyBar) {
    struct Case {
        float p;
        int grey;
    } cases[] = {{0.5f, 255}, {0.9f, 128}};
    for (const Case& c : cases) {
        // In pixels the bar covers rows 30.4 to 33.6 and starts at x = 6.4, so (10, 32) is inside
        // it while row 40 and column 3 are outside.
        drawProgressFrame(c.p, nullptr, kSize, kSize);
        // The bar spans x from -0.8 to 1.6p - 0.8 and y within +-0.05.
        EXPECT_NEAR(pixel(10, 32)[0], c.grey, 1) << c.p;
        EXPECT_EQ(pixel(10, 40)[0], 0); // above the bar
        EXPECT_EQ(pixel(3, 32)[0], 0);  // left of it
        // Maps -1..1 to pixels: for 0.5 the right edge is 0, giving 32, and for 0.9 it is 0.64,
        // giving 52. Sampling two pixels to either side avoids rounding at the edge.
        int end = int((progressBarGeometry(c.p).right + 1) * kSize / 2);
        EXPECT_NEAR(pixel(end - 2, 32)[0], c.grey, 1) << c.p;
        EXPECT_EQ(pixel(end + 2, 32)[0], 0) << c.p; // right of its end
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A render operator that fills the bound framebuffer and records the calls.
class FillRender : public RenderOperator {
  public:
    explicit FillRender(float g) : green(g) {}
    void render() override {
        ++renders;
        glEnable(GL_LIGHTING); // must not leak past the clip
        glClearColor(0, green, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        order.push_back(this);
    }
    float green;
    int renders = 0;
    // Shared by all instances to record the order between them. Entries outlast the operators they
    // point to, so a test clears the list before relying on it.
    static std::vector<FillRender*> order;
};
std::vector<FillRender*> FillRender::order;

TEST_F(PlayerGl, ProgressFrameRendersTheLoadingScreen) {
    FillRender screen(1.0f);
    // The program in use before the frame is in use after it.
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }\n";
    GLuint before = gl::glCreateProgram();
    gl::glAttachShader(before, createShader(GL_FRAGMENT_SHADER, fragment));
    ASSERT_TRUE(linkProgram(before));
    gl::glUseProgram(before);
    drawProgressFrame(0.3f, &screen, kSize, kSize);
    EXPECT_EQ(screen.renders, 1);
    // This corner lies outside the bar, so it shows the operator's own fill.
    EXPECT_EQ(pixel(5, 5)[1], 255);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), before);
    // GL keeps a deleted program alive while it is in use, so it is unbound first.
    gl::glUseProgram(0);
    gl::glDeleteProgram(before);
}

TEST_F(PlayerGl, FrameDrawsActiveClipsInTrackOrder) {
    FillRender first(0.5f), second(1.0f);
    FloatOperator plain; // not renderable: gets its time, draws nothing
    LocalTime local;
    plain.addInput(&local);
    DemoContext& context = demoContext();
    auto addTrack = [&](Operator* target, float start, float end, float offset) {
        Track track;
        auto clip = std::make_unique<Clip>();
        clip->target = target;
        clip->start = start;
        clip->end = end;
        clip->offset = offset;
        // Called once the target is set, and after the test has wired the target's inputs.
        clip->collectReceivers();
        track.clips.push_back(std::move(clip));
        context.tracks.push_back(std::move(track));
    };
    // The brighter operator goes on the earlier track, so the final pixel tells which one drew
    // last.
    addTrack(&second, 0, 10, 0);
    addTrack(&plain, 2, 10, 100);
    addTrack(&first, 0, 10, 0);
    addTrack(&second, 20, 30, 0); // not active at 3 s

    FillRender::order.clear();
    beginFrameLoop();
    drawFrame(3.0f);
    ASSERT_EQ(FillRender::order.size(), 2u);
    EXPECT_EQ(FillRender::order[0], &second);
    EXPECT_EQ(FillRender::order[1], &first);
    EXPECT_EQ(pixel(5, 5)[1], 128);      // the later track drew last
    EXPECT_EQ(local.getValue(), 101.0f); // (3 - 2) / 1 + 100
    EXPECT_EQ(context.getTime(), 3.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);

    // Nothing active: nothing drawn, and no failure.
    FillRender::order.clear();
    // 15 s falls in the gap between the clips ending at 10 and the one starting at 20.
    drawFrame(15.0f);
    EXPECT_TRUE(FillRender::order.empty());
}

} // namespace
} // namespace lantern
