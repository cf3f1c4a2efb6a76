// `lantern info --gl`: the capability report read from a real context, and
// its text for machines that lack something.

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "GlFixture.h"
#include "app/GlReport.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {
namespace {

using test::GlFixture;

TEST(GlReport, GroupsCoverTheEntryPointsInLoadOrder) {
    const auto groups = glEntryPointGroups();
    const auto& names = glEntryPointNames();
    int total = 0;
    for (const auto& g : groups)
        total += g.total;
    // This sum has to match before the walk below, because the group totals are what moves the
    // index through names.
    ASSERT_EQ(size_t(total), names.size());
    // Each group begins where the one before ends.
    const char* firsts[] = {"glActiveTexture",           "glIsRenderbufferEXT", "glIsFramebufferEXT",
                            "glGetBufferParameterivARB", "glCreateShader",      "glGetUniformLocation",
                            "glVertexAttribPointer"};
    // An assertion rather than an expectation: the loop reads firsts[i] for each group, so an
    // extra group would read past the end of the array.
    ASSERT_EQ(groups.size(), std::size(firsts));
    size_t at = 0;
    // The start of a group is the sum of the totals before it, so one wrong total also shifts the
    // groups after it. The group at index 2 holds 13 names and starts at 12, which puts
    // glGetBufferParameterivARB, the first of the next group, at 25.
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_STREQ(names[at], firsts[i]) << groups[i].name;
        at += size_t(groups[i].total);
    }
}

// A suite name of its own, since GoogleTest does not let TEST and TEST_F share one and the
// GlReport tests run without the fixture.
class GlReportGl : public GlFixture {};

TEST_F(GlReportGl, ReadsTheContextAndLeavesNoGlError) {
    GlCapabilityReport report;
    // Set by hand: the fixture's start-up has already done the work that these two flags report.
    report.offscreenContext = report.offscreenReady = true;
    inspectCurrentGl(report);
    EXPECT_FALSE(report.vendor.empty());
    EXPECT_FALSE(report.renderer.empty());
    // The parsed version is major times ten plus minor, so 20 stands for GL 2.0. An ES version
    // string parses to 0 and would fail here.
    EXPECT_GE(parseGlVersion(report.version), 20);
    for (const auto& g : report.groups)
        EXPECT_TRUE(g.missing.empty()) << g.name;
    EXPECT_GT(report.vertexTextureUnits, 0);
    EXPECT_GE(report.maxTextureSize, 2048);
    // The render-target counts are what a renderbuffer really gets, never
    // above the limit.
    for (int n : report.targetSampleCounts) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, report.maxSamples);
    }
    // The entry points the fixture's start-up loaded are still in place.
    EXPECT_NE(gl::glBindFramebufferEXT, nullptr);
    const std::string text = formatGlReport(report);
    EXPECT_NE(text.find(report.renderer), std::string::npos);
    EXPECT_NE(text.find("entry points: 62 of 62 present"), std::string::npos) << text;
    EXPECT_NE(text.find("verdict: lantern can render here"), std::string::npos) << text;
}

TEST(GlReport, NamesWhatIsMissingAndSaysTheDemoCannotRun) {
    GlCapabilityReport report;
    report.offscreenContext = true;
    report.offscreenReady = false;
    report.offscreenError = "Sorry, your graphics card is not OpenGL 2.0 compatible.";
    report.groups = glEntryPointGroups();
    // Only the list of missing names is changed and the group keeps its total of 13, so the
    // summary has to subtract: 62 - 1 = 61.
    report.groups[2].missing = {"glBlitFramebufferEXT"};
    report.extensions = {{"GL_EXT_framebuffer_blit", "resolving", false}};
    const std::string text = formatGlReport(report);
    EXPECT_NE(text.find("entry points: 61 of 62 present"), std::string::npos) << text;
    EXPECT_NE(text.find("MISSING 1 of 13: glBlitFramebufferEXT"), std::string::npos) << text;
    EXPECT_NE(text.find("GL_EXT_framebuffer_blit"), std::string::npos);
    EXPECT_NE(text.find("missing"), std::string::npos);
    EXPECT_NE(text.find("opens, but: Sorry"), std::string::npos) << text;
    // The verdict has to be the last line, with its newline, so text added after it fails here.
    EXPECT_TRUE(text.ends_with("verdict: lantern cannot run on this GL\n")) << text;

    // With offscreenContext left at its default, the error is introduced by "does not work:"
    // instead of "opens, but:", and the verdict changes too.
    GlCapabilityReport none;
    none.offscreenError = "cannot make an offscreen GL context: no EGL";
    const std::string noContext = formatGlReport(none);
    EXPECT_NE(noContext.find("does not work: cannot make an offscreen GL context: no EGL"),
              std::string::npos);
    EXPECT_TRUE(noContext.ends_with("verdict: lantern cannot draw on this machine without a display\n"));
}

} // namespace
} // namespace lantern
