#pragma once
// Fatal messages. Every message goes to stderr; a message box appears in
// addition only when the program runs as the interactive player and a real
// display exists, so that no script or test ever waits on a box nobody can
// click.

#include <string>

namespace lantern {

void setMessageBoxesEnabled(bool enabled);
bool messageBoxesEnabled();

// Prints "lantern: <text>" on stderr and, when enabled, shows the text in
// an error box with the caption "Error".
void showError(const std::string& text);
// A message the player has always shown in these words: the box and stderr
// give the text exactly as it stands, and a hint of ours, when there is
// one, follows on stderr as a line of its own.
void showError(const std::string& text, const std::string& hint);

// True when SDL's video runs on a real display (not offscreen or dummy).
// Initialises nothing: false while SDL video is down.
bool haveRealDisplay();

} // namespace lantern
