#include "platform/GlStartup.h"

#include <GL/gl.h>
#include <SDL.h>

#include "glsl/GlEntryPoints.h"

namespace lantern {

const char* const kVertexTextureMessage = "Sorry, your graphics card is not OpenGL 2.0 compatible. \n(No "
                                          "vertex texture image units are available.)";

std::string missingEntryPointsMessage(const std::vector<std::string>& missing) {
    std::string text = "The following needed opengl extensions were not available:\n";
    for (const std::string& name : missing)
        text += name + "\n";
    return text;
}

bool prepareDemoGl(std::string& error) {
    std::vector<std::string> missing =
        loadGlEntryPoints([](const char* name) { return SDL_GL_GetProcAddress(name); }, readGlStrings());
    if (!missing.empty()) {
        error = missingEntryPointsMessage(missing);
        return false;
    }
    GLint vertexUnits = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    if (vertexUnits <= 0) {
        error = kVertexTextureMessage;
        return false;
    }
    return true;
}

namespace {

// Starts SDL's video on the offscreen driver for as long as the window
// holds it: the reference taken here only tells a driver that cannot start
// from a window that cannot be made.
bool startOffscreenVideo(std::string& error) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL's offscreen video driver: ") + SDL_GetError();
        return false;
    }
    return true;
}

} // namespace

bool openHeadlessGl(DemoWindow& window, const DisplaySettings& settings, const WindowConfig& config,
                    std::string& error) {
    if (!startOffscreenVideo(error)) return false;
    const bool made = window.create(settings, config);
    // The window keeps a reference of its own.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!made) {
        error = "cannot make an offscreen GL context: " + window.error;
        return false;
    }
    return prepareDemoGl(error);
}

void beginFrameLoop() {
    glClearColor(0, 0, 0, 0);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_MULTISAMPLE);
}

} // namespace lantern
