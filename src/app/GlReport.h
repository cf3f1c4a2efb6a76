#pragma once
// What this machine's GL offers lantern: the identifying strings, each
// group of entry points the demo resolves, the extensions it relies on,
// the limits it reads, and whether the headless (offscreen) start-up that
// `render`, `profile` and the tests use works. `lantern info --gl` prints
// it; the player's start-up failures point to it.

#include <string>
#include <vector>

namespace lantern {

struct GlEntryPointGroup {
    const char* name;
    int total = 0;
    std::vector<std::string> missing; // in load order
};

struct GlExtensionUse {
    const char* name;
    const char* use; // what lantern needs it for
    bool present = false;
};

struct GlCapabilityReport {
    // The offscreen start-up: a context opened at all, and the demo's own
    // checks passed on it (entry points, vertex texture units).
    bool offscreenContext = false;
    bool offscreenReady = false;
    std::string offscreenError;
    // A display the player can open a window on (SDL's video driver name),
    // or empty.
    std::string displayDriver;

    std::string vendor, renderer, version, shadingLanguage;
    std::vector<GlEntryPointGroup> groups;
    std::vector<GlExtensionUse> extensions;
    int vertexTextureUnits = 0;
    int maxTextureSize = 0;
    int maxSamples = 0;                  // GL_MAX_SAMPLES of multisample render targets
    std::vector<int> targetSampleCounts; // distinct counts render targets get
    int windowSamples = 0;               // samples of the context's own framebuffer
    bool timerQueries = false;
};

// The entry point groups in load order, with their sizes (together the 62
// names the demo loads).
std::vector<GlEntryPointGroup> glEntryPointGroups();

// Fills everything from the GL strings on from the current context.
void inspectCurrentGl(GlCapabilityReport& report);

// Looks for a display, then opens the offscreen context, inspects it and
// closes it again.
GlCapabilityReport probeGlCapabilities();

// The report as text, one fact a line; the last line is the verdict.
std::string formatGlReport(const GlCapabilityReport& report);

// The hint the player's GL start-up failures end with.
extern const char* const kGlReportHint;

int runGlReportCommand();

} // namespace lantern
