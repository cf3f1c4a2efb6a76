#pragma once
// KeyBind: a float driven by a key. Mode 0 pulses on press, 1 pulses on
// release, 2 toggles on press, 3 follows the key while held. A pulse holds
// 1 for 75 ms. Key events and the pulse timers arrive on the main thread
// while the player pumps events; they change the value without
// invalidating anything: the demo context invalidates every KeyBind once
// per frame, which hands the change on.

#include "core/ValueOperators.h"

namespace lantern {

class KeyBind : public FloatOperator {
  public:
    static constexpr int32_t kTypeId = 102;
    static constexpr double kPulseSeconds = 0.075;

    StringOperator& key = addParameter<StringOperator>();
    IntOperator& mode = addParameter<IntOperator>();

    KeyBind();
    ~KeyBind() override;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override { Operator::readParameters(reader); }
    void link(const ItemTable& items) override { Operator::link(items); }
    // Copies the key and the mode that events are matched against.
    void update() override;

    // Events for this bind (already matched to its key).
    void press(double nowSeconds);
    void release(double nowSeconds);
    void endPulse() { value = 0.0f; }

    int32_t boundMode() const { return boundMode_; }
    const std::string& boundKey() const { return boundKey_; }
    float currentValue() const { return value; }

  private:
    void startPulse(double nowSeconds);

    int32_t boundMode_ = -1; // ignores keys until the first update
    std::string boundKey_;
};

// A key event from the window: the character the key produces, press or
// release, and whether it is an auto-repeat. Reaches every live KeyBind
// whose key starts with that character.
void keyBindKeyEvent(char character, bool press, bool autoRepeat, double nowSeconds);
// Ends the pulses whose 75 ms have passed. Called while pumping events.
void keyBindTick(double nowSeconds);
// Number of pulses still running (for tests and diagnostics).
int keyBindPendingPulses();
// Drops every pending pulse without releasing its value.
void dropKeyBindPulses();

} // namespace lantern
