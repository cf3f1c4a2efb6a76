#pragma once
// Turns SDL key and text events into the character key events that key
// bindings listen to: the character the key types with the current
// modifiers (so Shift+a is 'A'), a press or a release, and whether the
// press is the keyboard's auto-repeat.

#include <map>
#include <vector>

#include <SDL_events.h>

namespace lantern {

struct CharacterKeyEvent {
    char character;
    bool press;
    bool autoRepeat;
};

class KeyTranslator {
  public:
    // SDL reports a key press first and the text it types in a separate
    // event right after it; the press is held back until its text arrives
    // or another event shows that none will.
    void feed(const SDL_Event& event, std::vector<CharacterKeyEvent>& out);
    // Completes a press still waiting for its text; call after the queue
    // has been drained.
    void flush(std::vector<CharacterKeyEvent>& out);

  private:
    struct Pending {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
    };
    void deliverPress(SDL_Scancode scancode, char character, std::vector<CharacterKeyEvent>& out);

    bool hasPending_ = false;
    Pending pending_{};
    // Keys held down, with the character their press produced, so that the
    // release reports the same character even if the modifiers changed.
    std::map<SDL_Scancode, char> down_;
};

} // namespace lantern
