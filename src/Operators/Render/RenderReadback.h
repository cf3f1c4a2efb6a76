#pragma once
// Reading rendered pixels back to the CPU: the bound framebuffer for
// offline rendering, and one render operator's output for `lantern eval`.
// Rows come back top first, like a Bitmap and like image files.

#include <cstdint>
#include <vector>

#include "Operators/Bitmap/Bitmap.h"
#include "math/Vector.h"

namespace lantern {

class RenderOperator;

// RGBA8 pixels of the bound read framebuffer's lower-left width x height
// rectangle, top row first, into out (resized to fit).
void readFramebuffer(int32_t width, int32_t height, std::vector<uint8_t>& out);

// The output of a render operator as a bitmap. An operator with a texture
// of its own gives that texture (a 1D one as one row); a RenderTarget
// gives what it holds after drawing it; any other operator is drawn like
// a clip into a cleared, transparent destination of the screen size.
// Needs a current GL context; the operator is brought up to date here.
Bitmap readRenderOutput(RenderOperator& op, Vector2Int screen);

} // namespace lantern
