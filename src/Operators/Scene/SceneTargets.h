#pragma once
// Switching the drawing destination to a light's shadow target and back,
// shared by the spot light (which makes the target) and the shadow pass
// (which draws into it).

namespace lantern {

class RenderTarget;

// Makes t the current destination through its render (which finishes the
// previous one), keeping the clear colour its render sets.
void switchToTarget(RenderTarget& t);

// Makes `previous` (null: the window) the current destination again and
// binds it, without drawing it: drawing a RenderTarget clears it, which
// would wipe what earlier clips put there. Finishes the target that was
// current.
void switchBackTo(RenderTarget* previous);

} // namespace lantern
