#pragma once
// Building GLSL programs and feeding their uniforms. Each operator that
// shades owns its program and builds it on its first draw; uniforms are
// looked up by name on every call (a pass sets at most a dozen).

#include <GL/gl.h>

#include <cstdint>

namespace lantern {

class ColorOperator;
class FloatOperator;
class IntOperator;
template <typename Scalar, typename Value, int N, int32_t TypeId> class VectorOperator;

// glShaderSource with exactly these arguments, then glCompileShader. True
// when GL reports neither an error nor a failed compile; on failure the
// info log goes to stderr. Callers keep using the shader either way.
bool compileShader(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths);
// glLinkProgram; true when GL reports neither an error nor a failed link.
// On failure the program's info log goes to stderr.
bool linkProgram(GLuint program);

// Convenience for the usual one-string source: creates the shader of the
// given stage and compiles the text. Returns the shader name.
GLuint createShader(GLenum stage, const char* source);

// The usual post-processing program: one fragment shader, compiled,
// attached and linked. Both names come back whatever the outcome (a
// failure prints the info log); the caller owns and deletes them.
struct FragmentProgram {
    GLuint program = 0;
    GLuint shader = 0;
};
FragmentProgram buildFragmentProgram(const char* fragmentSource);

// Uniform setters. The program must be in use; a name the program lacks
// gives location -1, which GL ignores.
void setUniformInt(GLuint program, const char* name, int32_t value);
void setUniformIntFrom(GLuint program, const char* name, IntOperator& value);
void setUniformFloatFrom(GLuint program, const char* name, FloatOperator& value);
void setUniformVec4(GLuint program, const char* name, float x, float y, float z, float w);
void setUniformVec2(GLuint program, const char* name, float x, float y);
// Components 0..255 become 0..1.
void setUniformColor(GLuint program, const char* name, ColorOperator& color);
void setUniformVec4From(GLuint program, const char* name, VectorOperator<FloatOperator, float, 4, 7>& value);
void setUniformVec2From(GLuint program, const char* name, VectorOperator<FloatOperator, float, 2, 3>& value);

} // namespace lantern
