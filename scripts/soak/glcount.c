/* Counts the GL objects a process holds, for scripts/soak.sh. Preloaded
 * into lantern: GL 1.1 texture calls are interposed directly, the entry
 * points lantern resolves at run time through SDL_GL_GetProcAddress are
 * handed out wrapped. A thread writes the live counts to the file named by
 * LANTERN_GLCOUNT_FILE twice a second:
 *   textures buffers programs shaders framebuffers renderbuffers */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The GL types are declared here by hand with their usual C types, so no GL header is needed. */
typedef unsigned int GLuint;
typedef int GLsizei;
typedef unsigned int GLenum;

/* The order here is the column order of the report line; KINDS, being last, is the number of
   counters. */
enum { TEXTURES, BUFFERS, PROGRAMS, SHADERS, FRAMEBUFFERS, RENDERBUFFERS, KINDS };
/* Atomic because GL calls change the counts while the report thread reads them. */
static atomic_long live[KINDS];

/* Runs after the real call has filled ids. Zero is never a live object name, so it is skipped, and
   n of 0 or less counts nothing. */
static void added(int kind, GLsizei n, const GLuint* ids) {
    for (GLsizei i = 0; i < n; ++i)
        if (ids[i]) atomic_fetch_add(&live[kind], 1);
}
/* GL silently ignores name 0 on deletion, so it must not lower the count either. */
static void removed(int kind, GLsizei n, const GLuint* ids) {
    for (GLsizei i = 0; i < n; ++i)
        if (ids[i]) atomic_fetch_sub(&live[kind], 1);
}

/* Each use defines a pair of real pointers and the wrappers that call through them. A wrapper is
   usable only once SDL_GL_GetProcAddress has stored its real pointer, which happens before the
   wrapper is handed out. */
#define PAIR(kind, gen, del)                                                   \
    static void (*real_##gen)(GLsizei, GLuint*);                               \
    static void (*real_##del)(GLsizei, const GLuint*);                         \
    static void wrap_##gen(GLsizei n, GLuint* ids) {                           \
        real_##gen(n, ids);                                                    \
        added(kind, n, ids);                                                   \
    }                                                                          \
    static void wrap_##del(GLsizei n, const GLuint* ids) {                     \
        removed(kind, n, ids);                                                 \
        real_##del(n, ids);                                                    \
    }
/* Core and suffixed entry points have separate real pointers but share one counter, so objects are
   counted whichever name the program resolves. */
PAIR(BUFFERS, glGenBuffers, glDeleteBuffers)
PAIR(BUFFERS, glGenBuffersARB, glDeleteBuffersARB)
PAIR(FRAMEBUFFERS, glGenFramebuffers, glDeleteFramebuffers)
PAIR(FRAMEBUFFERS, glGenFramebuffersEXT, glDeleteFramebuffersEXT)
PAIR(RENDERBUFFERS, glGenRenderbuffers, glDeleteRenderbuffers)
PAIR(RENDERBUFFERS, glGenRenderbuffersEXT, glDeleteRenderbuffersEXT)

static GLuint (*real_glCreateProgram)(void);
static void (*real_glDeleteProgram)(GLuint);
static GLuint (*real_glCreateShader)(GLenum);
static void (*real_glDeleteShader)(GLuint);
static GLuint wrap_glCreateProgram(void) {
    GLuint id = real_glCreateProgram();
    /* A return of 0 means creation failed and nothing came to life. */
    if (id) atomic_fetch_add(&live[PROGRAMS], 1);
    return id;
}
static void wrap_glDeleteProgram(GLuint id) {
    if (id) atomic_fetch_sub(&live[PROGRAMS], 1);
    real_glDeleteProgram(id);
}
static GLuint wrap_glCreateShader(GLenum type) {
    GLuint id = real_glCreateShader(type);
    if (id) atomic_fetch_add(&live[SHADERS], 1);
    return id;
}
static void wrap_glDeleteShader(GLuint id) {
    if (id) atomic_fetch_sub(&live[SHADERS], 1);
    real_glDeleteShader(id);
}

/* Exported under the GL name, so the preloaded definition is found before the library's. RTLD_NEXT
   skips this object in the search; a plain lookup could return this same function and recurse
   forever. */
void glGenTextures(GLsizei n, GLuint* ids) {
    static void (*real)(GLsizei, GLuint*);
    if (!real) real = (void (*)(GLsizei, GLuint*))dlsym(RTLD_NEXT, "glGenTextures");
    real(n, ids);
    added(TEXTURES, n, ids);
}
void glDeleteTextures(GLsizei n, const GLuint* ids) {
    static void (*real)(GLsizei, const GLuint*);
    if (!real) real = (void (*)(GLsizei, const GLuint*))dlsym(RTLD_NEXT, "glDeleteTextures");
    removed(TEXTURES, n, ids);
    real(n, ids);
}

/* Asks the real function first and passes a null result on unchanged, so an entry point the driver
   lacks still looks absent to the caller. */
void* SDL_GL_GetProcAddress(const char* name) {
    static void* (*real)(const char*);
    if (!real) real = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    void* p = real(name);
    if (!p) return p;
/* Stores the real address before returning the wrapper. The store goes through void** because ISO
   C defines no conversion from an object pointer to a function pointer. */
#define WRAP(fn)                                                               \
    if (strcmp(name, #fn) == 0) {                                              \
        *(void**)&real_##fn = p;                                               \
        return (void*)wrap_##fn;                                               \
    }
    WRAP(glGenBuffers) WRAP(glDeleteBuffers) WRAP(glGenBuffersARB) WRAP(glDeleteBuffersARB)
    WRAP(glGenFramebuffers) WRAP(glDeleteFramebuffers) WRAP(glGenFramebuffersEXT) WRAP(glDeleteFramebuffersEXT)
    WRAP(glGenRenderbuffers) WRAP(glDeleteRenderbuffers) WRAP(glGenRenderbuffersEXT) WRAP(glDeleteRenderbuffersEXT)
    WRAP(glCreateProgram) WRAP(glDeleteProgram) WRAP(glCreateShader) WRAP(glDeleteShader)
    if (strcmp(name, "glGenTextures") == 0) return (void*)glGenTextures;
    /* Texture calls fetched by pointer reach the same interposed functions as direct calls; these
       find their real target with dlsym, so p is not stored. */
    if (strcmp(name, "glDeleteTextures") == 0) return (void*)glDeleteTextures;
    return p;
}

/* Writes a temporary file and renames it over the target, so a reader sees a whole line, old or
   new. If the open fails, that round is skipped and the next one tries again. */
static void* report(void* arg) {
    const char* path = arg;
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.tmp", path);
    for (;;) {
        FILE* f = fopen(tmp, "w");
        if (f) {
            /* Two textures and five buffers alone give "2 5 0 0 0 0". Each counter is loaded
               separately, so the line is not one snapshot of a single instant. */
            for (int k = 0; k < KINDS; ++k) fprintf(f, "%ld%c", atomic_load(&live[k]), k + 1 < KINDS ? ' ' : '\n');
            fclose(f);
            rename(tmp, path);
        }
        usleep(500000);
    }
    return NULL;
}

/* Runs when the library is loaded, before main. Without the variable no thread starts, though the
   wrappers still count. */
__attribute__((constructor)) static void start(void) {
    const char* path = getenv("LANTERN_GLCOUNT_FILE");
    if (!path) return;
    /* The thread uses the path until the process ends, so it gets its own copy, independent of the
       environment entry removed below. */
    path = strdup(path);
    /* Child processes (ffmpeg) must not count into the same file. */
    unsetenv("LANTERN_GLCOUNT_FILE");
    unsetenv("LD_PRELOAD");
    pthread_t thread;
    pthread_create(&thread, NULL, report, (void*)path);
    pthread_detach(thread);
}
