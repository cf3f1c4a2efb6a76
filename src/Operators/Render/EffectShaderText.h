#pragma once
// GLSL text shared by several effect shaders. Each piece is a string
// literal that a shader joins to its own text at compile time, so every
// program is still built from one constant source.

#include <string>

// The blur weights: nine taps on each side of the centre tap, nearest
// first, and WT_NORMALIZE, which makes the nineteen taps sum to one.
//
// As a table: a global unless ATI is defined; shaders that use it start
// with "#version 120" and "//#define ATI" and declare the table again at
// the top of main under "#ifdef ATI" with BLUR_WEIGHTS (see
// vendorVariant). A loop over the table has a constant bound and reads the
// table by its counter, so the compiler copies the body out nine times.
#define LANTERN_GLSL_BLUR_WEIGHT_TABLE                                                                       \
    "const int TAPS = 9;\n"                                                                                  \
    "#define BLUR_WEIGHTS float weights[TAPS] = float[TAPS](0.93, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1)\n" \
    "#ifndef ATI\n"                                                                                          \
    "BLUR_WEIGHTS;\n"                                                                                        \
    "#endif\n"                                                                                               \
    "const float WT_NORMALIZE = (1.0/(1.0+2.0*(0.93 + 0.8 + 0.7 + 0.6 + 0.5 + 0.4 + 0.3 + 0.2 + 0.1)));\n"

// As a queue, for a loop the compiler keeps as one: the loop runs `taps`
// times (a uniform that only its initializer sets, to TAPS) and takes the
// weight of each step from the front of a queue of locals (BLUR_WEIGHTS at
// the top of main, WEIGHT the front, NEXT_WEIGHT at the end of a step).
// Unrolled, llvmpipe generates the code of all nineteen texture reads for
// every variant of the program it builds at a first draw, 150 to 250 ms of
// a cold start per blur; the loop reads the same texels with the same
// weights in the same order. On llvmpipe it gives the bytes of the
// unrolled text when the products keep the grouping the unrolled text
// folds to (`texel * (WEIGHT * WT_NORMALIZE)`); the radial blur's loop
// still differs in the last bit of a few pixels, so it keeps the table.
// The weights are locals on every vendor, which is what "//#define ATI"
// asks of a shader.
#define LANTERN_GLSL_BLUR_WEIGHT_QUEUE                                                                       \
    "const int TAPS = 9;\n"                                                                                  \
    "uniform int taps = TAPS;\n"                                                                             \
    "#define BLUR_WEIGHTS vec4 weightsNear = vec4(0.93, 0.8, 0.7, 0.6); "                                    \
    "vec4 weightsFar = vec4(0.5, 0.4, 0.3, 0.2); float weightLast = 0.1\n"                                   \
    "#define WEIGHT weightsNear.x\n"                                                                         \
    "#define NEXT_WEIGHT weightsNear = vec4(weightsNear.yzw, weightsFar.x); "                                \
    "weightsFar = vec4(weightsFar.yzw, weightLast)\n"                                                        \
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
