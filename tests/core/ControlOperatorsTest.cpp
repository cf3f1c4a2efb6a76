/*
 * Checks operators that pick, parse or react: a switch over inputs, a conversion from text to
 * number, key binds, and an adapter read one component at a time. A bind hears key events only
 * after an update has bound its key, so the tests update or pull first and send events afterwards.
 * Event times are passed in as seconds, so pulses are checked without waiting.
 */
#include <gtest/gtest.h>

#include "core/ControlOperators.h"
#include "core/DemoContext.h"
#include "core/FloatAdapters.h"
#include "core/KeyBind.h"

using namespace lantern;

TEST(SwitchFloat, IndexPastTheEndOrNegativePicksTheLastInput) {
    FloatOperator a(1), b(2), c(3);
    // A negative index does not fall back to the first input: with three inputs, -1 and 5 both
    // give 3.
    struct Case {
        int32_t index;
        float expected;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {5, 3}, {-1, 3}};
    for (auto k : cases) {
        SwitchFloat s;
        for (FloatOperator* in : {&a, &b, &c})
            s.addInput(in);
        s.index.setValue(k.index);
        EXPECT_EQ(s.getValue(), k.expected) << k.index;
    }
    SwitchFloat empty;
    empty.setValue(4);
    EXPECT_EQ(empty.getValue(), 4.0f); // no inputs: the value stays
}

TEST(StringToFloat, ParsesLikePercentF) {
    // The old value is 9 so that a kept value shows: blanks alone keep it, text without a number
    // gives 0, and an empty text or no input gives -1.
    struct Case {
        const char* text; // nullptr: no input
        float before;
        float expected;
    } cases[] = {{"2.5abc", 9, 2.5f}, {"letters", 9, 0},  {"", 9, -1},
                 {"   ", 9, 9},       {" -1e2", 9, -100}, {nullptr, 9, -1}};
    for (auto c : cases) {
        StringOperator text(SimpleString(c.text ? c.text : ""));
        StringToFloat s;
        if (c.text) s.addInput(&text);
        s.setValue(c.before);
        EXPECT_EQ(s.getValue(), c.expected) << (c.text ? c.text : "(no input)");
    }
    // A float input instead of a string counts as no string input.
    FloatOperator wrong(3);
    StringToFloat s;
    s.addInput(&wrong);
    EXPECT_EQ(s.getValue(), -1.0f);
}

TEST(KeyBind, ModesReactToPressAndRelease) {
    auto bound = [](int mode) {
        auto k = std::make_unique<KeyBind>();
        k->key.setValue(SimpleString("q"));
        k->mode.setValue(mode);
        k->update();
        return k;
    };
    double now = 100;
    // Mode 2 toggles on each first press; auto-repeat does not toggle.
    auto toggle = bound(2);
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i) {
        keyBindKeyEvent('q', true, false, now);
        // The second flag marks auto-repeat. Were it to toggle too, each round would flip twice
        // and seen would hold three zeros.
        keyBindKeyEvent('q', true, true, now);
        seen.push_back(toggle->currentValue());
        keyBindKeyEvent('q', false, false, now);
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 0, 1}));
    toggle.reset();

    // Mode 3 follows the key.
    auto hold = bound(3);
    keyBindKeyEvent('q', true, false, now);
    EXPECT_EQ(hold->currentValue(), 1.0f);
    keyBindKeyEvent('x', false, false, now); // another key: nothing
    EXPECT_EQ(hold->currentValue(), 1.0f);
    keyBindKeyEvent('q', false, false, now);
    EXPECT_EQ(hold->currentValue(), 0.0f);
    hold.reset();

    // Mode 0 pulses for 75 ms after the press; mode 1 after the release.
    auto onPress = bound(0);
    auto onRelease = bound(1);
    // Both binds hear the same press and release. The first pulse runs from now to now + 0.075,
    // the second from now + 0.01 to now + 0.085, so at 0.0751 only the second is still on.
    keyBindKeyEvent('q', true, false, now);
    EXPECT_EQ(onPress->currentValue(), 1.0f);
    EXPECT_EQ(onRelease->currentValue(), 0.0f);
    keyBindKeyEvent('q', false, false, now + 0.01);
    EXPECT_EQ(onRelease->currentValue(), 1.0f);
    keyBindTick(now + 0.074);
    EXPECT_EQ(onPress->currentValue(), 1.0f);
    keyBindTick(now + 0.0751);
    EXPECT_EQ(onPress->currentValue(), 0.0f);
    EXPECT_EQ(onRelease->currentValue(), 1.0f);
    keyBindTick(now + 0.09);
    EXPECT_EQ(onRelease->currentValue(), 0.0f);
    EXPECT_EQ(keyBindPendingPulses(), 0);
}

TEST(KeyBind, IgnoresKeysUntilUpdatedAndChangesReachDependentsNextFrame) {
    KeyBind k;
    k.key.setValue(SimpleString("a"));
    k.mode.setValue(3);
    // This press is lost, not kept for later: once the key is bound the follower still reads 0,
    // and a new press is needed.
    keyBindKeyEvent('a', true, false, 0);
    EXPECT_EQ(k.currentValue(), 0.0f); // not updated yet: no key bound

    FloatOperator follower;
    follower.addInput(&k);
    EXPECT_EQ(follower.getValue(), 0.0f); // pulls k's update: key bound now
    keyBindKeyEvent('a', true, false, 0);
    EXPECT_FALSE(follower.isDirty()); // the event itself invalidates nothing
    demoContext().setTime(0);         // the per-frame invalidation
    EXPECT_EQ(follower.getValue(), 1.0f);
    keyBindKeyEvent('a', false, false, 0);
}

TEST(KeyBind, DestroyedBindsLeaveNoPulseBehind) {
    {
        KeyBind k;
        k.key.setValue(SimpleString("z"));
        k.update();
        // No mode is set here, and the press still starts a pulse. The tick at 10 lies far past
        // its end, so a pulse left behind would be due then.
        keyBindKeyEvent('z', true, false, 5);
        EXPECT_EQ(keyBindPendingPulses(), 1);
    }
    EXPECT_EQ(keyBindPendingPulses(), 0);
    keyBindTick(10); // must not touch the destroyed bind
    EXPECT_EQ(demoContext().keyBinds.size(), 0);
}

TEST(FloatAdapter, ComponentBeyondTheInputsReadsZero) {
    Float3Adapter adapter;
    FloatOperator x(4);
    // One input of three is connected, so components 1 and 2 have nothing to read.
    adapter.addInput(&x);
    EXPECT_EQ(adapter.component(0)->getValue(), 4.0f);
    EXPECT_EQ(adapter.component(1)->getValue(), 0.0f);
    EXPECT_EQ(adapter.component(2)->getValue(), 0.0f);
}
