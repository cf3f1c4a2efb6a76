#pragma once
// GLSL text shared by several effect shaders. Each piece is a string
// literal that a shader joins to its own text at compile time, so every
// program is still built from one constant source.

#include <string>

// The blur weights: nine taps on each side of the centre tap, nearest
// first, and WT_NORMALIZE, which makes the nineteen taps sum to one.
// The table is a global unless ATI is defined; shaders that use it start
// with "#version 120" and "//#define ATI" and declare the table again at
// the top of main under "#ifdef ATI" with BLUR_WEIGHTS (see
// vendorVariant).
#define LANTERN_GLSL_BLUR_WEIGHTS                                                                            \
    "const int TAPS = 9;\n"                                                                                  \
    "#define BLUR_WEIGHTS float weights[TAPS] = float[TAPS](0.93, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1)\n" \
    "#ifndef ATI\n"                                                                                          \
    "BLUR_WEIGHTS;\n"                                                                                        \
    "#endif\n"                                                                                               \
    "const float WT_NORMALIZE = (1.0/(1.0+2.0*(0.93 + 0.8 + 0.7 + 0.6 + 0.5 + 0.4 + 0.3 + 0.2 + 0.1)));\n"

// Reading a depth texture (its texels come back as luminance in x, y and
// z) and turning the depth into an eye-space distance, given the near
// clip distance and F = far / (far - near).
#define LANTERN_GLSL_DEPTH                                                                                   \
    "float decodeDepth(vec3 texel)\n"                                                                        \
    "{\n"                                                                                                    \
    "  return (texel.x * 255.0 / 256.0) + (texel.y * 255.0 / 65536.0) + (texel.z * 255.0 / 16777216.0);\n"   \
    "}\n"                                                                                                    \
    "float eyeDistance(float depth, float nearPlane, float farRatio)\n"                                      \
    "{\n"                                                                                                    \
    "  return (-nearPlane * farRatio) / (depth - farRatio);\n"                                               \
    "}\n"

namespace lantern {

// The text to compile for a shader with a vendor switch: on ATI drivers
// the first "//" becomes two blanks, which turns the "//#define ATI" line
// into a definition; elsewhere the text is unchanged.
std::string vendorVariant(const char* source, bool vendorIsAti);

} // namespace lantern
