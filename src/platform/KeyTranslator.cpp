#include "platform/KeyTranslator.h"

namespace lantern {

namespace {

// The first code point of UTF-8 text as one byte: ASCII and Latin-1 map to
// themselves (what an 8-bit keyboard layout would type); anything beyond
// has no single-byte character.
bool singleByteCharacter(const char* text, char& out) {
    auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 == 0) return false;
    if (b0 < 0x80) {
        out = static_cast<char>(b0);
        return true;
    }
    auto b1 = static_cast<unsigned char>(text[1]);
    if ((b0 == 0xC2 || b0 == 0xC3) && (b1 & 0xC0) == 0x80) {
        out = static_cast<char>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
        return true;
    }
    return false;
}

// Keys that type no text (Return, Backspace, Tab, Ctrl combinations) still
// have an ASCII key code; keys without one (arrows, F-keys) have no
// character and are not reported.
bool keycodeCharacter(SDL_Keycode keycode, char& out) {
    if (keycode <= 0 || keycode >= 0x80) return false;
    out = static_cast<char>(keycode);
    return true;
}

} // namespace

void KeyTranslator::deliverPress(SDL_Scancode scancode, char character, std::vector<CharacterKeyEvent>& out) {
    down_[scancode] = character;
    out.push_back({character, true, false});
}

void KeyTranslator::flush(std::vector<CharacterKeyEvent>& out) {
    if (!hasPending_) return;
    hasPending_ = false;
    char c;
    if (keycodeCharacter(pending_.keycode, c)) deliverPress(pending_.scancode, c, out);
}

void KeyTranslator::feed(const SDL_Event& event, std::vector<CharacterKeyEvent>& out) {
    if (event.type == SDL_TEXTINPUT) {
        if (!hasPending_) return; // repeats, input methods: no new press
        hasPending_ = false;
        char c;
        if (singleByteCharacter(event.text.text, c)) deliverPress(pending_.scancode, c, out);
        return;
    }
    flush(out);
    if (event.type == SDL_KEYDOWN) {
        SDL_Scancode sc = event.key.keysym.scancode;
        if (event.key.repeat) {
            auto it = down_.find(sc);
            if (it != down_.end()) out.push_back({it->second, true, true});
            return;
        }
        hasPending_ = true;
        pending_ = {sc, event.key.keysym.sym};
    } else if (event.type == SDL_KEYUP) {
        SDL_Scancode sc = event.key.keysym.scancode;
        auto it = down_.find(sc);
        char c;
        if (it != down_.end()) {
            out.push_back({it->second, false, false});
            down_.erase(it);
        } else if (keycodeCharacter(event.key.keysym.sym, c)) {
            out.push_back({c, false, false});
        }
    }
}

} // namespace lantern
