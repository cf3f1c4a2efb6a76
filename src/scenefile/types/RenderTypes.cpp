// Render passes: targets, compositing and full-screen effects. The classes
// live in Operators/Render and register themselves by these ids.
//
// Int parameters that feed GL (filters, blend factors and equations) hold
// GL enum values unchanged.

#include "scenefile/TypeTable.h"

namespace lantern {

void addRenderTypes(std::vector<OperatorType>& t) {
    using K = ParamKind;
    // The rows read as a table; the formatter would scatter them.
    // clang-format off

    // Positioned, scaled, rotated (degrees) and tinted quad of the input with
    // free blending.
    t.push_back({15, "Layer2D", Family::Render, {},
                 {{"position", K::Vector2Float},
                  {"anchor", K::Vector2Float},
                  {"scale", K::Vector2Float},
                  {"rotation", K::Float},
                  {"color", K::Color},
                  {"srcColorFactor", K::Int},
                  {"srcAlphaFactor", K::Int},
                  {"dstColorFactor", K::Int},
                  {"dstAlphaFactor", K::Int},
                  {"colorEquation", K::Int},
                  {"alphaEquation", K::Int},
                  {"stretch", K::Int},
                  {"unused1", K::Int}}});

    // Uploads a bitmap as a 2D (or 1D: bottom row) texture. The mipmap filter
    // is the minification filter when mipmaps are on; otherwise the
    // magnification filter serves both.
    t.push_back({16, "BitmapToRender", Family::Render, {},
                 {{"magFilter", K::Int},
                  {"mipmaps", K::Int},
                  {"mipmapFilter", K::Int},
                  {"twoDimensional", K::Int}}});

    // Separable blur, horizontal then vertical; step = 1 / divisions.
    t.push_back({19, "fxPS2Blur", Family::Render, {},
                 {{"glowFactor", K::Float}, {"divisions", K::Int}, {"offset", K::Float}}});

    // Resamples the input to a fixed size with fixed-function texturing.
    t.push_back({20, "fxResize", Family::Render, {}, {{"width", K::Int}, {"height", K::Int}}});

    // Where drawing goes: its own off-screen target (offscreen 1) or the
    // window; clears it when it becomes current.
    t.push_back({21, "RenderTarget", Family::Render, {},
                 {{"offscreen", K::Int},
                  {"width", K::Int},
                  {"height", K::Int},
                  {"samples", K::Int},
                  {"linearFilter", K::Int},
                  {"clearFlags", K::Int},
                  {"clearColor", K::Color},
                  {"releasable", K::Int}}});

    // Adds (A - B) x strength to A where the difference exceeds the threshold.
    t.push_back({25, "RenderSub", Family::Render, {}, {{"threshold", K::Float}, {"strength", K::Float}}});

    // Renders its inputs into the RenderTarget given first; the depth texture
    // comes from the input at depthSource (clamped).
    t.push_back({26, "RenderMerge", Family::Render, {}, {{"depthSource", K::Int}}});

    // 4x4 colour matrix: each output channel is a dot product with one row,
    // plus the offset.
    t.push_back({27, "ChannelMixer", Family::Render, {},
                 {{"mulR", K::Vector4Float},
                  {"mulG", K::Vector4Float},
                  {"mulB", K::Vector4Float},
                  {"mulA", K::Vector4Float},
                  {"offset", K::Vector4Float}}});

    // Per-channel shifts driven by the map: each channel samples the map at
    // its own column, shifts by sample x shiftX / shiftY and adds
    // sample x mapAmount.
    t.push_back({28, "fxDistortRGB", Family::Render, {},
                 {{"mapColumn", K::Vector4Float},
                  {"shiftX", K::Vector4Float},
                  {"mapAmount", K::Vector4Float},
                  {"shiftY", K::Vector4Float}}});

    // Mixes the sharp and the blurred input by distance from the focus plane.
    t.push_back({29, "DepthOfField", Family::Render, {},
                 {{"focusDistance", K::Float}, {"focusRange", K::Float}, {"clipRange", K::Vector2Float}}});

    // Draws a scene tree into the current destination.
    t.push_back({30, "SceneToRender", Family::Render, {}, {}});

    // Per-channel scale and offset.
    t.push_back({60, "fxContrast", Family::Render, {},
                 {{"factor", K::Vector4Float}, {"offset", K::Vector4Float}}});

    // Zoom blur toward a centre in texture coordinates.
    t.push_back({62, "RenderRadialBlur", Family::Render, {},
                 {{"glowFactor", K::Float},
                  {"offset", K::Float},
                  {"divisions", K::Int},
                  {"center", K::Vector2Float},
                  {"scale", K::Float},
                  {"bias", K::Float}}});

    // Camera motion blur from depth and last frame's view-projection.
    t.push_back({63, "RenderMotionBlur", Family::Render, {},
                 {{"strength", K::Float}, {"maxLength", K::Float}}});

    // Pass-through; its two parameters are read but never used.
    t.push_back({77, "RenderMeasure", Family::Render, {}, {{"unused1", K::Color}, {"unused2", K::Int}}});

    // Screen-space ambient occlusion from the depth of input 0 and the random
    // vectors of input 1.
    t.push_back({93, "RenderSSAO", Family::Render, {},
                 {{"clipRange", K::Vector2Float},
                  {"passes", K::Int},
                  {"kernelScale", K::Float},
                  {"initialSum", K::Float}}});

    // Polar displacement: the map's red picks the distance, green the angle;
    // each as (scale, offset), the distance in hundredths of the texture.
    t.push_back({106, "fxDisplace2D", Family::Render, {},
                 {{"distance", K::Vector2Float}, {"angle", K::Vector2Float}, {"clamp", K::Int}}});
    // clang-format on
}

} // namespace lantern
