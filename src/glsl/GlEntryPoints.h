#pragma once
// The GL 2.0, framebuffer-object and buffer-object entry points the demo
// calls, as process-wide function pointers named like the GL functions.
// They live in lantern::gl so that they never clash with the prototypes of
// the system's gl.h; call them as gl::glBindFramebufferEXT(...). Functions
// of OpenGL 1.1 and GLU are called directly.

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <string>
#include <vector>

// gl.h claims version 1.3 and so keeps glext.h from declaring this one.
typedef void(APIENTRYP LanternPfnClientActiveTexture)(GLenum texture);

// X(pointer type, name, requirement): the 62 entry points in load order.
// Requirements say when a resolved address may be trusted (see Requirement).
#define LANTERN_GL_ENTRY_POINTS(X)                                                                           \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture, kGl13)                                                        \
    X(LanternPfnClientActiveTexture, glClientActiveTexture, kGl13)                                           \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate, kGl14)                                                \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate, kGl20)                                        \
    X(PFNGLBLENDCOLORPROC, glBlendColor, kGl14)                                                              \
    X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT, kFbo)                                                 \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT, kFbo)                                             \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT, kFbo)                                       \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT, kFbo)                                             \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT, kFbo)                                       \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT, kFboMultisample)      \
    X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT, kFbo)                         \
    X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT, kFbo)                                                   \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT, kFbo)                                               \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT, kFbo)                                         \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT, kFbo)                                               \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT, kFbo)                                 \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT, kFbo)                                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT, kFbo)                                     \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT, kFbo)                                     \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT, kFbo)                               \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT, kFbo)       \
    X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT, kFbo)                                                 \
    X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT, kFboBlit)                                           \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers, kGl20)                                                            \
    X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB, kBuffers)                                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers, kBuffers)                                                           \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers, kBuffers)                                                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer, kBuffers)                                                           \
    X(PFNGLBUFFERDATAPROC, glBufferData, kBuffers)                                                           \
    X(PFNGLMAPBUFFERPROC, glMapBuffer, kBuffers)                                                             \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer, kBuffers)                                                         \
    X(PFNGLCREATESHADERPROC, glCreateShader, kGl20)                                                          \
    X(PFNGLDELETESHADERPROC, glDeleteShader, kGl20)                                                          \
    X(PFNGLSHADERSOURCEPROC, glShaderSource, kGl20)                                                          \
    X(PFNGLCOMPILESHADERPROC, glCompileShader, kGl20)                                                        \
    X(PFNGLATTACHSHADERPROC, glAttachShader, kGl20)                                                          \
    X(PFNGLDETACHSHADERPROC, glDetachShader, kGl20)                                                          \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram, kGl20)                                                        \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram, kGl20)                                                        \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram, kGl20)                                                            \
    X(PFNGLUSEPROGRAMPROC, glUseProgram, kGl20)                                                              \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation, kGl20)                                                \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation, kGl20)                                              \
    X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f, kGl20)                                                      \
    X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f, kGl20)                                                      \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f, kGl20)                                                      \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation, kGl20)                                              \
    X(PFNGLUNIFORM1IPROC, glUniform1i, kGl20)                                                                \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv, kGl20)                                                              \
    X(PFNGLUNIFORM2IPROC, glUniform2i, kGl20)                                                                \
    X(PFNGLUNIFORM4IPROC, glUniform4i, kGl20)                                                                \
    X(PFNGLUNIFORM1FPROC, glUniform1f, kGl20)                                                                \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv, kGl20)                                                              \
    X(PFNGLUNIFORM2FPROC, glUniform2f, kGl20)                                                                \
    X(PFNGLUNIFORM3FPROC, glUniform3f, kGl20)                                                                \
    X(PFNGLUNIFORM4FPROC, glUniform4f, kGl20)                                                                \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv, kGl20)                                                              \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv, kGl20)                                                  \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer, kGl20)                                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray, kGl20)                                    \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray, kGl20)

// Loaded alongside for reading shader and program info logs only; never
// reported as missing (the demo runs without them).
#define LANTERN_GL_DIAGNOSTIC_ENTRY_POINTS(X)                                                                \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv, kGl20)                                                            \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog, kGl20)                                                  \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv, kGl20)                                                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog, kGl20)

namespace lantern::gl {

#define LANTERN_GL_DECLARE(type, name, requirement) extern type name;
LANTERN_GL_ENTRY_POINTS(LANTERN_GL_DECLARE)
LANTERN_GL_DIAGNOSTIC_ENTRY_POINTS(LANTERN_GL_DECLARE)
#undef LANTERN_GL_DECLARE

// True when the GL vendor string contains "ATI" (case-sensitive). Selects
// supersampling and alternative blur shaders.
extern bool vendorIsAti;

} // namespace lantern::gl

namespace lantern {

// When a resolved address can be trusted. Some drivers (Mesa among them)
// hand out a non-null address for any name at all, so the address alone
// proves nothing: the context's version or extension string must also
// offer the function.
enum class Requirement {
    kGl13,           // core since 1.3
    kGl14,           // core since 1.4
    kGl20,           // core since 2.0
    kFbo,            // GL_EXT_framebuffer_object
    kFboMultisample, // GL_EXT_framebuffer_multisample
    kFboBlit,        // GL_EXT_framebuffer_blit
    kBuffers,        // core since 1.5, or GL_ARB_vertex_buffer_object
};

// The context's identifying strings, read once for the whole load.
struct GlStrings {
    std::string vendor;
    std::string version;    // "4.5 (Compatibility Profile) Mesa ..."
    std::string extensions; // blank-separated names
};

// Reads vendor, version and extension strings of the current context.
GlStrings readGlStrings();

// Turns a name into an address; null when unknown.
using GlProcResolver = std::function<void*(const char*)>;

// The 62 names in load order.
const std::vector<const char*>& glEntryPointNames();

// Sets vendorIsAti, then resolves every entry point in load order. A name
// whose address is null, or whose requirement the context does not meet,
// keeps a null pointer and is listed in the result (in load order). The
// info-log helpers are loaded too but never listed.
std::vector<std::string> loadGlEntryPoints(const GlProcResolver& resolve, const GlStrings& strings);

// Whole-word search of a blank-separated extension list: a token matches
// when it equals the name. An empty list or name never matches.
bool hasExtensionIn(const char* extensions, const char* name);
// The same against the current context's extension string, read anew.
bool hasExtension(const char* name);

// "4.5 (Compatibility...)" -> 45; anything unparseable (including OpenGL ES
// strings) -> 0.
int parseGlVersion(const std::string& version);

} // namespace lantern
