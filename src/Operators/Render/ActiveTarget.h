#pragma once
// The current destination of drawing: one RenderTarget operator, or none
// (the window). Kept across frames, so the first RenderTarget of a frame
// finishes the one left current by the previous frame.

#include "math/Vector.h"

namespace lantern {

class RenderTarget;

class ActiveTarget {
  public:
    // Finishes the current target first (even when it is t itself), so
    // that everything reading it sees the new image; then t is current.
    void setCurrent(RenderTarget* t);
    // Binds the current target again, or the window with the viewport of
    // the chosen screen size when there is none.
    void rebind();
    // Destination size of the current target; (0, 0) when there is none.
    Vector2Int currentSize() const;

    RenderTarget* current() const { return current_; }
    // Drops the pointer without finishing anything: for a target that is
    // being destroyed and for process shutdown.
    void forget(const RenderTarget* t) {
        if (current_ == t) current_ = nullptr;
    }

  private:
    RenderTarget* current_ = nullptr;
};

ActiveTarget& activeTarget();

} // namespace lantern
