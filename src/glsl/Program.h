#pragma once
// Building GLSL programs and feeding their uniforms. Each operator that
// shades owns its program and builds it on its first draw; uniforms are
// looked up by name on every call (a pass sets at most a dozen).

#include <GL/gl.h>

#include <cstdint>
#include <initializer_list>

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

// The one program builder of effects and scene nodes. Each stage is made
// of source pieces joined in order (an empty stage is left out: effects
// run fixed-function vertices, the dust its fixed-function fragments);
// generic attributes are bound to their locations before linking.
struct ProgramSource {
    struct Attribute {
        GLuint location;
        const char* name;
    };
    std::initializer_list<const char*> vertex;
    std::initializer_list<const char*> fragment;
    std::initializer_list<Attribute> attributes;
};

// What a build made; the caller owns the names and gives them to
// deleteProgram.
struct BuiltProgram {
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    bool ok = false; // every stage compiled and the program linked
};

// What a build does when a stage does not compile or the program does not
// link (the log is printed either way). Effects keep the program and draw
// with whatever GL makes of it; scene nodes drop it and draw nothing.
enum class OnBuildFailure { KeepProgram, DropProgram };

// Builds with the same source (every piece, stage and attribute binding)
// share one program: the second and later give the names of the first
// (with its outcome), and each gives them back to deleteProgram.
BuiltProgram buildProgram(const ProgramSource& source, OnBuildFailure onFailure);
// Programs the builds above hold now; for tests.
int32_t sharedProgramCount();
// The context of the shared programs is going: forget them, since their
// names may stand for other programs in the next context.
void forgetSharedPrograms();
// The usual post-processing program: one fragment shader, kept whatever
// the outcome.
BuiltProgram buildFragmentProgram(const char* fragmentSource);
// Creates a shader of the stage and compiles the one text; its name comes
// back whatever the outcome.
GLuint createShader(GLenum stage, const char* source);
// Gives a build back: the program and its shaders are deleted (names 0
// are skipped) once its last user gave it back; the names are zeroed.
void deleteProgram(BuiltProgram& built);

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
void setUniformFloat(GLuint program, const char* name, float value);
void setUniformVec3(GLuint program, const char* name, float x, float y, float z);
void setUniformInt2(GLuint program, const char* name, int32_t x, int32_t y);
// Sixteen floats in GL's column-major order, not transposed.
void setUniformMatrix4(GLuint program, const char* name, const float* columnMajor);
// The same for a location looked up earlier by the caller's caller (the
// scene's draw context carries a few), with the program in use.
void setUniformIntAt(GLint location, int32_t value);
void setUniformVec3At(GLint location, float x, float y, float z);

} // namespace lantern
