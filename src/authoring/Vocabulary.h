#pragma once
// Words of the scene text that both directions must agree on. Parameter
// and type names are not here: they come from the operator type table.

#include <cstdint>
#include <string_view>

namespace lantern::vocabulary {

// Interpolation kinds of curve keys, by their byte value.
inline constexpr std::string_view kInterpolation[] = {"linear", "smooth", "hold", "flat"};
// Behaviour of a curve outside its keys, by mode value.
inline constexpr std::string_view kOutsideMode[] = {"constant", "cycle", "cycleWithOffset", "oscillate"};
// The settings binding's six entries in file order.
inline constexpr std::string_view kSettings[] = {"samples", "aspectRatio",    "msLinear",
                                                 "quality", "vertexTextures", "audioTarget"};

// Keys of an operator entry besides its parameters and extra fields; no
// parameter may take one of these names.
inline constexpr std::string_view kOperatorKeys[] = {
    "type", "name", "children", "childrenFollow", "emptyChildCount", "png", "mesh"};

// A connection written without a position is appended after every input
// the target has when it is linked: any position past the end does that.
inline constexpr int32_t kAppendPosition = INT32_MAX;

} // namespace lantern::vocabulary
