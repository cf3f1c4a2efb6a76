/*
 * Finds the GL functions the demo calls and stores them in global pointers. The header's lists are
 * expanded once to define the pointers as null and once to build tables of name, slot and
 * requirement. loadGlEntryPoints() walks these tables and keeps an address only if the context's
 * strings also offer the function. It has to run before any call through gl::, with strings taken
 * from a current context.
 */
#include "glsl/GlEntryPoints.h"

#include <cctype>
#include <cstring>

namespace lantern::gl {

#define LANTERN_GL_DEFINE(type, name, requirement) type name = nullptr;
LANTERN_GL_ENTRY_POINTS(LANTERN_GL_DEFINE)
LANTERN_GL_DIAGNOSTIC_ENTRY_POINTS(LANTERN_GL_DEFINE)
#undef LANTERN_GL_DEFINE

bool vendorIsAti = false;

} // namespace lantern::gl

namespace lantern {

namespace {

struct EntryPoint {
    const char* name;
    void** slot;
    Requirement requirement;
};

// Pairs the name as text with the address of its pointer, so that writing through slot sets the
// gl:: variable itself.
#define LANTERN_GL_ROW(type, name, requirement)                                                              \
    {#name, reinterpret_cast<void**>(&gl::name), Requirement::requirement},

const std::vector<EntryPoint>& entryPoints() {
    static const std::vector<EntryPoint> rows = {LANTERN_GL_ENTRY_POINTS(LANTERN_GL_ROW)};
    return rows;
}

const std::vector<EntryPoint>& diagnosticEntryPoints() {
    static const std::vector<EntryPoint> rows = {LANTERN_GL_DIAGNOSTIC_ENTRY_POINTS(LANTERN_GL_ROW)};
    return rows;
}

#undef LANTERN_GL_ROW

bool requirementMet(Requirement r, int version, const char* extensions) {
    switch (r) {
    case Requirement::kGl13:
        return version >= 13;
    case Requirement::kGl14:
        return version >= 14;
    case Requirement::kGl20:
        return version >= 20;
    case Requirement::kFbo:
        return hasExtensionIn(extensions, "GL_EXT_framebuffer_object");
    case Requirement::kFboMultisample:
        return hasExtensionIn(extensions, "GL_EXT_framebuffer_multisample");
    case Requirement::kFboBlit:
        return hasExtensionIn(extensions, "GL_EXT_framebuffer_blit");
    case Requirement::kBuffers:
        return version >= 15 || hasExtensionIn(extensions, "GL_ARB_vertex_buffer_object");
    }
    return false;
}

// glGetString() returns null on failure, and a std::string must not be built from null. The empty
// string used instead parses as version 0 and matches no extension.
const char* glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

GlStrings readGlStrings() {
    return {glString(GL_VENDOR), glString(GL_VERSION), glString(GL_EXTENSIONS)};
}

const std::vector<const char*>& glEntryPointNames() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> out;
        for (const EntryPoint& e : entryPoints())
            out.push_back(e.name);
        return out;
    }();
    return names;
}

// Only the first minor digit is read, which keeps the result in two digits for current versions:
// "2.1.2" gives 21. A string that starts with a letter gives 0, so every requirement based on
// version alone fails.
int parseGlVersion(const std::string& version) {
    const char* s = version.c_str();
    if (!std::isdigit(static_cast<unsigned char>(s[0]))) return 0;
    int major = 0;
    while (std::isdigit(static_cast<unsigned char>(*s)))
        major = major * 10 + (*s++ - '0');
    if (*s != '.' || !std::isdigit(static_cast<unsigned char>(s[1]))) return 0;
    int minor = s[1] - '0';
    return major * 10 + minor;
}

std::vector<std::string> loadGlEntryPoints(const GlProcResolver& resolve, const GlStrings& strings) {
    gl::vendorIsAti = strings.vendor.find("ATI") != std::string::npos;
    int version = parseGlVersion(strings.version);
    std::vector<std::string> missing;
    for (const EntryPoint& e : entryPoints()) {
        void* address = resolve(e.name);
        // On a 1.4 context a non-null address for glUseProgram is dropped here, because kGl20
        // needs 20 and the version is 14; the name is then listed as missing.
        if (address && !requirementMet(e.requirement, version, strings.extensions.c_str())) address = nullptr;
        *e.slot = address;
        if (!address) missing.emplace_back(e.name);
    }
    for (const EntryPoint& e : diagnosticEntryPoints()) {
        void* address = resolve(e.name);
        *e.slot =
            address && requirementMet(e.requirement, version, strings.extensions.c_str()) ? address : nullptr;
    }
    return missing;
}

bool hasExtensionIn(const char* extensions, const char* name) {
    if (!extensions || !name || !*name) return false;
    size_t length = std::strlen(name);
    const char* p = extensions;
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        // Comparing lengths first keeps a prefix from matching: GL_EXT_framebuffer_multisample is
        // not found in GL_EXT_framebuffer_multisample_blit_scaled.
        if (size_t(end - p) == length && std::strncmp(p, name, length) == 0) return true;
        p = end;
    }
    return false;
}

bool hasExtension(const char* name) {
    return hasExtensionIn(glString(GL_EXTENSIONS), name);
}

} // namespace lantern
