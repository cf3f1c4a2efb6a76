#pragma once
// Switching the drawing destination to a light's shadow target and back,
// shared by the spot light (which makes the target) and the shadow pass
// (which draws into it).

namespace lantern {

class RenderTarget;

// Makes t the current destination through its render (which finishes the
// previous one), keeping the clear colour its render sets.
void switchToTarget(RenderTarget& t);

// Makes `previous` the current destination again through its render,
// which finishes the target that was current, binds `previous` and clears
// it by its own clear flags. Null (the window): no target is current and
// the window is bound, without a clear.
void switchBackTo(RenderTarget* previous);

} // namespace lantern
