// Entry-point loading without a GL: the resolver and the context strings
// are injected, so missing names, requirements and the vendor flag can be
// checked for drivers this machine does not have.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Driver.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {
namespace {

const GlStrings kFullGl = {"Mesa", "4.5 (Compatibility Profile) Mesa 22.3.6",
                           "GL_ARB_multisample GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample "
                           "GL_EXT_framebuffer_blit GL_ARB_vertex_buffer_object"};

// Like Mesa: an address for any name at all, except the ones refused.
GlProcResolver resolverRefusing(std::set<std::string> refused) {
    return [refused](const char* name) -> void* {
        static char dummy;
        return refused.count(name) ? nullptr : &dummy;
    };
}

TEST(GlEntryPoints, SixtyTwoNamesInLoadOrder) {
    const auto& names = glEntryPointNames();
    ASSERT_EQ(names.size(), 62u);
    EXPECT_STREQ(names.front(), "glActiveTexture");
    EXPECT_STREQ(names[23], "glBlitFramebufferEXT");
    EXPECT_STREQ(names[25], "glGetBufferParameterivARB");
    EXPECT_STREQ(names.back(), "glDisableVertexAttribArray");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 62u);
}

TEST(GlEntryPoints, AllPresentGivesNoMessageAndSetsPointers) {
    EXPECT_TRUE(loadGlEntryPoints(resolverRefusing({}), kFullGl).empty());
    EXPECT_NE(reinterpret_cast<void*>(gl::glBlitFramebufferEXT), nullptr);
    EXPECT_NE(reinterpret_cast<void*>(gl::glUseProgram), nullptr);
}

TEST(GlEntryPoints, MissingNamesAreListedInLoadOrder) {
    struct Case {
        std::set<std::string> refused;
        std::string message;
    } cases[] = {
        {{"glBlitFramebufferEXT"},
         "The following needed opengl extensions were not available:\nglBlitFramebufferEXT\n"},
        // Refused in the opposite order of loading: listed in load order.
        {{"glUniform4fv", "glActiveTexture"},
         "The following needed opengl extensions were not available:\nglActiveTexture\nglUniform4fv\n"},
    };
    for (const Case& c : cases) {
        auto missing = loadGlEntryPoints(resolverRefusing(c.refused), kFullGl);
        EXPECT_EQ(missingEntryPointsMessage(missing), c.message);
    }
    EXPECT_EQ(gl::glActiveTexture, nullptr); // a missing name keeps a null pointer
}

TEST(GlEntryPoints, AnAddressIsNotEnoughWithoutVersionOrExtension) {
    struct Case {
        GlStrings strings;
        std::vector<std::string> expectMissingIncludes;
        size_t expectCount;
    } cases[] = {
        // No blit extension: only the blit is missing.
        {{"X", "4.5", "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample"},
         {"glBlitFramebufferEXT"},
         1},
        // A longer name that merely starts with the extension's name does not count.
        {{"X", "4.5",
          "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit_layers"},
         {"glBlitFramebufferEXT"},
         1},
        // GL 1.4 with buffer objects as an extension: the 2.0 names go.
        {{"X", "1.4 Old", kFullGl.extensions},
         {"glBlendEquationSeparate", "glDrawBuffers", "glCreateShader"},
         32},
        // An ES context offers nothing of the desktop list without extensions.
        {{"X", "OpenGL ES 3.2", ""}, {"glActiveTexture", "glGenBuffers"}, 62},
    };
    for (const Case& c : cases) {
        auto missing = loadGlEntryPoints(resolverRefusing({}), c.strings);
        EXPECT_EQ(missing.size(), c.expectCount) << c.strings.version << " / " << c.strings.extensions;
        for (const std::string& name : c.expectMissingIncludes)
            EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end()) << name;
    }
}

TEST(GlEntryPoints, VendorIsAtiOnCapitalLettersAnywhere) {
    struct Case {
        const char* vendor;
        bool ati;
    } cases[] = {
        {"ATI Technologies Inc.", true}, {"XATIX", true}, {"Mesa", false}, {"ati", false}, {"", false}};
    for (const Case& c : cases) {
        GlStrings s = kFullGl;
        s.vendor = c.vendor;
        loadGlEntryPoints(resolverRefusing({}), s);
        EXPECT_EQ(gl::vendorIsAti, c.ati) << c.vendor;
    }
}

TEST(GlEntryPoints, HasExtensionMatchesWholeWordsOnly) {
    struct Case {
        const char* extensions;
        bool found;
    } cases[] = {
        {"GL_ARB_multisample", true},
        {"GL_A GL_ARB_multisample", true}, // last token, no blank after it
        {"GL_ARB_multisample GL_B", true},
        {"GL_A   GL_ARB_multisample   ", true}, // several blanks
        {"GL_ARB_multisample_extra", false},    // a longer name with the same start
        {"XGL_ARB_multisample", false},
        {"GL_ARB_multisampl", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasExtensionIn(c.extensions, "GL_ARB_multisample"), c.found)
            << (c.extensions ? c.extensions : "null");
}

TEST(GlEntryPoints, ParsesTheVersionPrefix) {
    EXPECT_EQ(parseGlVersion("4.5 (Compatibility Profile) Mesa 22.3.6"), 45);
    EXPECT_EQ(parseGlVersion("2.0"), 20);
    EXPECT_EQ(parseGlVersion("1.5.0 NVIDIA"), 15);
    EXPECT_EQ(parseGlVersion("OpenGL ES 3.2 Mesa"), 0);
    EXPECT_EQ(parseGlVersion(""), 0);
}

} // namespace
} // namespace lantern
