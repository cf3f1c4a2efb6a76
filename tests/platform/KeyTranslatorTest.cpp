// SDL key and text events to character key events, with the event order
// SDL produces: the key press, then the text it types.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/KeyTranslator.h"

namespace lantern {
namespace {

SDL_Event key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, t, sizeof(e.text.text) - 1);
    return e;
}

std::vector<CharacterKeyEvent> run(const std::vector<SDL_Event>& events) {
    KeyTranslator k;
    std::vector<CharacterKeyEvent> out;
    for (const SDL_Event& e : events)
        k.feed(e, out);
    k.flush(out);
    return out;
}

void expectEvents(const std::vector<CharacterKeyEvent>& got, const std::vector<CharacterKeyEvent>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].character, want[i].character) << i;
        EXPECT_EQ(got[i].press, want[i].press) << i;
        EXPECT_EQ(got[i].autoRepeat, want[i].autoRepeat) << i;
    }
}

TEST(KeyTranslator, TypedCharacterPressAndRelease) {
    expectEvents(
        run({key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), text("a"), key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a)}),
        {{'a', true, false}, {'a', false, false}});
}

TEST(KeyTranslator, ShiftedCharacterIsKeptForTheRelease) {
    // Shift is let go before the key: the release still reports 'A'.
    expectEvents(
        run({key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a),
             text("A"), key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
             key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a)}),
        {{'A', true, false}, {'A', false, false}});
}

TEST(KeyTranslator, AutoRepeatIsMarked) {
    expectEvents(run({key(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_1), text("1"),
                      key(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_1, true), text("1"),
                      key(SDL_KEYUP, SDL_SCANCODE_1, SDLK_1)}),
                 {{'1', true, false}, {'1', true, true}, {'1', false, false}});
}

TEST(KeyTranslator, KeysWithoutTextUseTheirCodeOrNothing) {
    // Return types no text but has a character; arrows have none.
    expectEvents(
        run({key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN),
             key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT), key(SDL_KEYUP, SDL_SCANCODE_RIGHT, SDLK_RIGHT),
             key(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN)}),
        {{'\r', true, false}, {'\r', false, false}});
    // A press whose text never comes is completed by flush.
    expectEvents(run({key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB)}), {{'\t', true, false}});
}

TEST(KeyTranslator, LatinOneTextBecomesOneByte) {
    auto got = run({key(SDL_KEYDOWN, SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE), text("\xC3\xA9")});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(got[0].character), 0xE9);
    // Text beyond Latin-1 has no single-byte character.
    EXPECT_TRUE(run({key(SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e), text("\xE2\x82\xAC")}).empty());
}

} // namespace
} // namespace lantern
