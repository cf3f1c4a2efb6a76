#pragma once
// Drawing one demo frame at a time t, shared by the interactive player and
// the offline renderer, and drawing one loading progress frame. Neither
// presents: the caller owns the window.

#include <functional>

#include "core/Operator.h"
#include "platform/GlStartup.h" // beginFrameLoop

namespace lantern {

class RenderOperator;

// The walk of one frame, shared by drawing and stepping it: every time
// receiver gets t, then each active clip (at most one per track, in track
// order) its local time, and `visit` runs for the clip's target when it is
// a renderable render operator.
void forEachClipTarget(float t, const std::function<void(RenderOperator&)>& visit);

// Gives every time receiver t, then draws each active clip (at most one
// per track, in track order) with its local time applied; a clip whose
// target is not renderable gets its time and draws nothing. Ends with the
// window's framebuffer bound.
void drawFrame(float t);

// The grey loading bar at progress p (0..1): a thin quad growing from the
// left, full white until 0.8, then fading to black at 1.0.
struct ProgressBar {
    float left, right, top, bottom;
    float grey;
};
ProgressBar progressBarGeometry(float p);

// One loading frame into the window's framebuffer (viewport width x
// height): the file's loading screen drawn with `render` when there is one,
// otherwise the grey bar. The caller has already handed p to the loading
// screen's time receivers and updated it.
void drawProgressFrame(float p, Operator* loadingRoot, int width, int height);

} // namespace lantern
