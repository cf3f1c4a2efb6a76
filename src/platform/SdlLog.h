#pragma once
// SDL's own log lines, and those of the display libraries it loads (the
// Wayland client's "XDG_RUNTIME_DIR is invalid" when it probes for a
// compositor), stay off the terminal unless asked for: stderr carries
// lantern's messages, and a probe that fails on the way to the right
// driver is no news. With verbose on they are printed, marked "SDL:" or
// "wayland:".

namespace lantern {

// Installs the filter; call it before SDL starts. Once per process.
void quietSdlLog();
void setSdlLogVerbose(bool verbose);
bool sdlLogVerbose();

} // namespace lantern
