#pragma once
// Getting a GL context ready for the demo, in one place for the player,
// `lantern render` and `lantern eval`: the entry points must resolve and
// vertex shaders must read textures. The commands that draw without a
// display also get their context here.

#include <string>
#include <vector>

#include "platform/DisplaySettings.h"
#include "platform/Window.h"

namespace lantern {

// The full text for entry points the GL does not offer.
std::string missingEntryPointsMessage(const std::vector<std::string>& missing);
extern const char* const kVertexTextureMessage;

// Resolves the GL entry points of the current context and checks that
// vertex shaders can read textures. False with `error` holding the one
// message that says what is missing.
bool prepareDemoGl(std::string& error);

// Opens `window` on SDL's offscreen driver, whatever SDL_VIDEODRIVER says:
// frames drawn without a display must be the same on every machine. Then
// prepareDemoGl. False with `error` holding one message; the window may
// then be open, and the caller closes it.
bool openHeadlessGl(DemoWindow& window, const DisplaySettings& settings, const WindowConfig& config,
                    std::string& error);

// GL state set once before the first frame: black clear colour, no
// lighting, depth test with GL_LESS, multisampling on.
void beginFrameLoop();

} // namespace lantern
