/*
 * Collects what the machine's OpenGL offers and formats it as text ending in a verdict.
 * probeGlCapabilities looks for a display, then opens a small hidden offscreen window and, if that
 * yields a context, has inspectCurrentGl fill the report from it. The inspection runs even when
 * the start-up checks failed, so the text can still list what is missing. runGlReportCommand
 * prints the text and turns offscreen readiness into the exit code.
 */
#include "app/GlReport.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "app/GlTimer.h"
#include "glsl/GlEntryPoints.h"
#include "platform/GlStartup.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace lantern {

const char* const kGlReportHint = "'lantern info --gl' shows what this machine's OpenGL offers.";

namespace {

const char* glText(GLenum name) {
    // glGetString returns null on an error, and a std::string must not be built from null.
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

int glInteger(GLenum name) {
    // A name the driver does not know leaves v untouched, so the report shows 0 for it.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// Asks render targets for every sample count up to the maximum and keeps
// the counts the driver actually grants (drivers round up).
std::vector<int> grantedSampleCounts(int maxSamples) {
    // The set drops duplicates and sorts: if requests 1 to 4 are granted 2, 2, 4 and 4, the result
    // is 2, 4.
    std::set<int> granted;
    // These pointers have to be loaded before this runs; without them the list stays empty.
    if (!gl::glGenRenderbuffersEXT || !gl::glRenderbufferStorageMultisampleEXT ||
        !gl::glGetRenderbufferParameterivEXT)
        return {};
    GLuint rb = 0;
    gl::glGenRenderbuffersEXT(1, &rb);
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
    for (int n = 1; n <= maxSamples; ++n) {
        gl::glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, n, GL_RGBA8, 4, 4);
        // A refused count is skipped. Reading the error also clears it, so it is not held against
        // the next count.
        if (glGetError() != GL_NO_ERROR) continue;
        GLint got = 0;
        gl::glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &got);
        granted.insert(got);
    }
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gl::glDeleteRenderbuffersEXT(1, &rb);
    return {granted.begin(), granted.end()};
}

std::string joinInts(const std::vector<int>& values) {
    std::string out;
    for (int v : values)
        out += (out.empty() ? "" : ", ") + std::to_string(v);
    return out;
}

} // namespace

// The groups divide the list of entry point names purely by position: 5 + 7 + 13 + 7 + 15 + 12 + 3
// = 62. A name added, removed or moved in that list needs the matching total changed here, or
// missing names show up under the wrong group.
std::vector<GlEntryPointGroup> glEntryPointGroups() {
    return {{"multitexture and blending", 5, {}},
            {"renderbuffers", 7, {}},
            {"framebuffers", 13, {}},
            {"buffer objects", 7, {}},
            {"shaders and programs", 15, {}},
            {"uniforms", 12, {}},
            {"vertex attribute arrays", 3, {}}};
}

void inspectCurrentGl(GlCapabilityReport& report) {
    // Each call returns one pending error, hence the loop. An old error left behind could make
    // grantedSampleCounts take a granted count for a refused one. A context must be current.
    while (glGetError() != GL_NO_ERROR) {
    }
    report.vendor = glText(GL_VENDOR);
    report.renderer = glText(GL_RENDERER);
    report.version = glText(GL_VERSION);
    report.shadingLanguage = glText(GL_SHADING_LANGUAGE_VERSION);

    const GlStrings strings = readGlStrings();
    const std::vector<std::string> missing =
        loadGlEntryPoints([](const char* name) { return SDL_GL_GetProcAddress(name); }, strings);
    report.groups = glEntryPointGroups();
    const auto& names = glEntryPointNames();
    // The index runs on across the groups: the first takes names 0 to 4, the second 5 to 11. The
    // size check keeps it inside the list if the totals add up to more.
    size_t at = 0;
    for (GlEntryPointGroup& group : report.groups) {
        for (int i = 0; i < group.total && at < names.size(); ++i, ++at)
            if (std::find(missing.begin(), missing.end(), names[at]) != missing.end())
                group.missing.emplace_back(names[at]);
    }

    const int version = parseGlVersion(strings.version);
    report.extensions = {
        {"GL_EXT_framebuffer_object", "render targets", false},
        {"GL_EXT_framebuffer_multisample", "multisampled render targets", false},
        {"GL_EXT_framebuffer_blit", "resolving multisampled render targets", false},
        {"GL_ARB_multisample", "multisampled render targets and window", false},
        {"GL_ARB_vertex_buffer_object", "mesh buffers; core since 1.5", false},
        {"GL_ARB_texture_float", "wire deform curves read by vertex shaders", false},
        {"GL_ARB_timer_query", "GL times in 'lantern profile'; core since 3.3", false},
    };
    for (GlExtensionUse& e : report.extensions) {
        e.present = hasExtensionIn(strings.extensions.c_str(), e.name);
        // A driver need not list an extension for a feature that its core version already has, so
        // the version decides as well. It is compared as a two-digit number, 15 for 1.5 and 33 for
        // 3.3.
        if (!e.present && std::string(e.name) == "GL_ARB_vertex_buffer_object") e.present = version >= 15;
        if (!e.present && std::string(e.name) == "GL_ARB_timer_query") e.present = version >= 33;
    }

    report.vertexTextureUnits = glInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    report.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    report.windowSamples = glInteger(GL_SAMPLES);
    // The limit is a valid query only with this extension. Otherwise maxSamples stays 0 and the
    // list empty, which the report words as single-sampled targets only.
    if (hasExtensionIn(strings.extensions.c_str(), "GL_EXT_framebuffer_multisample")) {
        report.maxSamples = glInteger(GL_MAX_SAMPLES_EXT);
        report.targetSampleCounts = grantedSampleCounts(report.maxSamples);
    }
    report.timerQueries = loadGlTimerQueries();
    // Errors raised by the queries above are dropped here, so later code does not mistake them for
    // its own.
    while (glGetError() != GL_NO_ERROR) {
    }
}

GlCapabilityReport probeGlCapabilities() {
    GlCapabilityReport report;
    // A display first, on whatever driver SDL picks by itself: the
    // offscreen start-up below pins the driver for the rest of the process.
    // Only where one is named: SDL's own search warns about a missing
    // Wayland session on stderr.
    const bool named = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
    if (named && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (haveRealDisplay()) report.displayDriver = SDL_GetCurrentVideoDriver();
        // The display was only being tested. The subsystem is closed again so that the offscreen
        // start-up can choose its own driver.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    DemoWindow window;
    DisplaySettings settings;
    settings.width = 64;
    settings.height = 64;
    settings.fullScreen = false;
    WindowConfig config;
    config.pace = false;
    config.visible = false;
    std::string error;
    report.offscreenReady = openHeadlessGl(window, settings, config, error);
    report.offscreenContext = window.isOpen();
    report.offscreenError = error;
    if (report.offscreenContext) inspectCurrentGl(report);
    // This comes after the inspection, which needs the window's context.
    window.destroy();
    return report;
}

std::string formatGlReport(const GlCapabilityReport& r) {
    std::string out;
    auto line = [&out](const std::string& key, const std::string& value) {
        char text[64];
        // The key is padded to 32 columns, exactly filled by the indented
        // GL_EXT_framebuffer_multisample. The value is appended outside the buffer, so a long
        // error or list of names is not cut.
        std::snprintf(text, sizeof text, "%-32s ", key.c_str());
        out += text + value + "\n";
    };
    line("display", r.displayDriver.empty() ? "none (play needs one; render and profile do not)"
                                            : "yes (SDL video driver " + r.displayDriver + ")");
    // Without a context the fields below were never filled, so the report ends here, still with a
    // verdict as its last line.
    if (!r.offscreenContext) {
        line("offscreen driver", "does not work: " + r.offscreenError);
        out += "verdict: lantern cannot draw on this machine without a display\n";
        return out;
    }
    line("vendor", r.vendor);
    line("renderer", r.renderer);
    line("version", r.version);
    line("shading language", r.shadingLanguage);
    int total = 0, present = 0;
    for (const auto& g : r.groups) {
        total += g.total;
        // A group of 13 with 2 names missing adds 11.
        present += g.total - int(g.missing.size());
    }
    out += "entry points: " + std::to_string(present) + " of " + std::to_string(total) + " present\n";
    for (const auto& g : r.groups) {
        std::string value = g.missing.empty() ? "present (" + std::to_string(g.total) + ")"
                                              : "MISSING " + std::to_string(g.missing.size()) + " of " +
                                                    std::to_string(g.total) + ":";
        for (const auto& name : g.missing)
            value += " " + name;
        line("  " + std::string(g.name), value);
    }
    out += "extensions:\n";
    for (const auto& e : r.extensions)
        line("  " + std::string(e.name),
             std::string(e.present ? "present" : "missing") + "  (" + e.use + ")");
    line("vertex texture image units", std::to_string(r.vertexTextureUnits));
    line("maximum texture size", std::to_string(r.maxTextureSize));
    line("render target samples", r.targetSampleCounts.empty()
                                      ? std::string("none (single-sampled render targets only)")
                                      : joinInts(r.targetSampleCounts) + " (any request up to " +
                                            std::to_string(r.maxSamples) + " gets one of these)");
    line("offscreen context samples", std::to_string(r.windowSamples));
    line("timer queries",
         r.timerQueries ? "present (profile reports GL time)" : "missing (profile reports CPU time only)");
    line("offscreen driver", r.offscreenReady ? "works" : "opens, but: " + r.offscreenError);
    // Playing needs a display on top of a working offscreen start-up, so three verdicts are
    // possible from here on.
    if (r.offscreenReady)
        out += std::string("verdict: lantern can render here") +
               (r.displayDriver.empty() ? " (headless only: no display to play on)\n" : " and play\n");
    else
        out += "verdict: lantern cannot run on this GL\n";
    return out;
}

int runGlReportCommand() {
    GlCapabilityReport report = probeGlCapabilities();
    std::fputs(formatGlReport(report).c_str(), stdout);
    // The lack of a display does not count as a failure: a machine that can only render offscreen
    // still returns 0.
    return report.offscreenReady ? 0 : 1;
}

} // namespace lantern
