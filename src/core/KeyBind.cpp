/*
 * Turns key events into the float value of each live KeyBind. The constructor enters a bind in a
 * set, and keyBindKeyEvent offers it the events that match its key. press and release change the
 * value according to the mode; a pulse also joins a shared list, from which keyBindTick ends it
 * once its deadline has passed. Neither the set nor the list has a lock, so all of this belongs on
 * one thread.
 */
#include "core/KeyBind.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/DemoContext.h"

namespace lantern {

namespace {

struct Pulse {
    KeyBind* bind;
    double deadline;
};

std::set<KeyBind*>& liveBinds() {
    // Built on first use, so a bind constructed during static initialisation finds it ready.
    static std::set<KeyBind*> binds;
    return binds;
}

std::vector<Pulse>& pulses() {
    static std::vector<Pulse> list;
    return list;
}

} // namespace

KeyBind::KeyBind() {
    liveBinds().insert(this);
    demoContext().addKeyBind(this);
}

KeyBind::~KeyBind() {
    liveBinds().erase(this);
    auto& p = pulses();
    // Pulses hold bare pointers; one left behind would make keyBindTick write to a destroyed bind.
    p.erase(std::remove_if(p.begin(), p.end(), [this](const Pulse& x) { return x.bind == this; }), p.end());
    demoContext().removeKeyBind(this);
}

void KeyBind::update() {
    if (!isDirty()) return;
    clearDirty();
    boundMode_ = mode.getValue();
    boundKey_ = key.getValue().str();
}

void KeyBind::startPulse(double nowSeconds) {
    value = 1.0f;
    pulses().push_back({this, nowSeconds + kPulseSeconds});
}

void KeyBind::press(double nowSeconds) {
    switch (boundMode_) {
    case 0:
        startPulse(nowSeconds);
        break;
    case 2:
        value = value != 0.0f ? 0.0f : 1.0f;
        break;
    case 3:
        value = 1.0f;
        break;
    default:
        break;
    }
}

void KeyBind::release(double nowSeconds) {
    switch (boundMode_) {
    case 1:
        startPulse(nowSeconds);
        break;
    case 3:
        value = 0.0f;
        break;
    default:
        break;
    }
}

void keyBindKeyEvent(char character, bool press, bool autoRepeat, double nowSeconds) {
    if (press && autoRepeat) return; // only the first press counts
    // Copy: a handler never adds or removes binds, but stay safe if one does.
    std::vector<KeyBind*> binds(liveBinds().begin(), liveBinds().end());
    for (KeyBind* bind : binds) {
        // Index 0 of an empty string reads as the zero terminator, so without the first test an
        // unset key would match a zero character.
        if (bind->boundKey().empty() || bind->boundKey()[0] != character) continue;
        if (press)
            bind->press(nowSeconds);
        else
            bind->release(nowSeconds);
    }
}

void keyBindTick(double nowSeconds) {
    auto& p = pulses();
    for (size_t i = 0; i < p.size();) {
        if (p[i].deadline <= nowSeconds) {
            p[i].bind->endPulse();
            // The next entry moves into this place, so i stays where it is.
            p.erase(p.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

int keyBindPendingPulses() {
    return static_cast<int>(pulses().size());
}

void dropKeyBindPulses() {
    pulses().clear();
}

} // namespace lantern
