/*
 * Holds the GL query entry points in pointers shared by every pool, and runs the pools of
 * elapsed-time queries on top of them. loadGlTimerQueries has to succeed first, since begin, end
 * and collect call the pointers untested. Within a frame each begin is paired with an end, and
 * collect then reads the results and lets the next frame use the same query objects again.
 */
#include "app/GlTimer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include "glsl/GlEntryPoints.h"

namespace lantern {

namespace {

PFNGLGENQUERIESPROC genQueries = nullptr;
PFNGLDELETEQUERIESPROC deleteQueries = nullptr;
PFNGLBEGINQUERYPROC beginQuery = nullptr;
PFNGLENDQUERYPROC endQuery = nullptr;
PFNGLGETQUERYOBJECTUI64VPROC queryResult = nullptr;

template <typename F> F resolve(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

} // namespace

bool loadGlTimerQueries() {
    // Cleared first, so a load that gives up early leaves glTimerQueriesAvailable false even if an
    // earlier one succeeded.
    genQueries = nullptr;
    deleteQueries = nullptr;
    beginQuery = nullptr;
    endQuery = nullptr;
    queryResult = nullptr;
    const GlStrings strings = readGlStrings();
    const int version = parseGlVersion(strings.version);
    const char* extensions = strings.extensions.c_str();
    // Mesa hands out an address for any name, so the strings decide.
    const bool queries = version >= 15 || hasExtensionIn(extensions, "GL_ARB_occlusion_query");
    if (!queries) return false;
    const char* resultName = nullptr;
    if (version >= 33 || hasExtensionIn(extensions, "GL_ARB_timer_query"))
        resultName = "glGetQueryObjectui64v";
    else if (hasExtensionIn(extensions, "GL_EXT_timer_query"))
        resultName = "glGetQueryObjectui64vEXT";
    if (!resultName) return false;
    // The result function is chosen apart from the other four: version 21 with GL_EXT_timer_query
    // takes the core glGenQueries but glGetQueryObjectui64vEXT.
    const bool core = version >= 15;
    genQueries = resolve<PFNGLGENQUERIESPROC>(core ? "glGenQueries" : "glGenQueriesARB");
    deleteQueries = resolve<PFNGLDELETEQUERIESPROC>(core ? "glDeleteQueries" : "glDeleteQueriesARB");
    beginQuery = resolve<PFNGLBEGINQUERYPROC>(core ? "glBeginQuery" : "glBeginQueryARB");
    endQuery = resolve<PFNGLENDQUERYPROC>(core ? "glEndQuery" : "glEndQueryARB");
    queryResult = resolve<PFNGLGETQUERYOBJECTUI64VPROC>(resultName);
    return glTimerQueriesAvailable();
}

bool glTimerQueriesAvailable() {
    return genQueries && deleteQueries && beginQuery && endQuery && queryResult;
}

// Makes no GL call, so release has to run before this, while the context still exists.
GlTimerPool::~GlTimerPool() = default;

int GlTimerPool::begin() {
    if (used_ == queries_.size()) {
        GLuint q = 0;
        genQueries(1, &q);
        queries_.push_back(q);
    }
    beginQuery(GL_TIME_ELAPSED, queries_[used_]);
    return int(used_++);
}

void GlTimerPool::end() {
    endQuery(GL_TIME_ELAPSED);
}

std::vector<uint64_t> GlTimerPool::collect() {
    std::vector<uint64_t> out(used_, 0);
    for (size_t i = 0; i < used_; ++i) {
        GLuint64 ns = 0;
        queryResult(queries_[i], GL_QUERY_RESULT, &ns);
        out[i] = ns;
    }
    // Only the count goes back to 0; the queries stay for the next frame, and begin makes a new
    // one only when all are taken.
    used_ = 0;
    return out;
}

void GlTimerPool::release() {
    if (!queries_.empty() && deleteQueries) deleteQueries(GLsizei(queries_.size()), queries_.data());
    queries_.clear();
    used_ = 0;
}

} // namespace lantern
