/*
 * Opens a demo in a hidden window and draws single frames of it into memory. open comes first: it
 * closes what was open, then takes the soundtrack, the window and the scene in that order, and
 * stops at the first that fails. An optional warmUp may follow, then the renderFrame calls, which
 * all fill one pixel buffer. The window, audio and demo are reached through the session, while
 * resolution and tracks pass through the shared demoContext.
 */
#include "app/OfflineRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Operators/Render/RenderReadback.h"
#include "app/Driver.h"
#include "app/Frame.h"
#include "app/GlReport.h"
#include "app/SceneInput.h"
#include "core/DemoContext.h"

namespace lantern {

namespace {

// The player's display settings for the picture asked for.
DisplaySettings renderSettings(const RenderOptions& options) {
    DisplaySettings settings = defaultDisplaySettings();
    settings.width = options.width;
    settings.height = options.height;
    settings.fullScreen = false;
    // The casts keep the fraction: 1920 by 1080 gives about 1.778, where whole-number division
    // would give 1.
    settings.aspectRatio = options.aspectRatio.value_or(float(options.width) / float(options.height));
    if (options.quality) settings.quality = *options.quality;
    settings.samples = options.samples;
    return settings;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

OfflineRenderer::OfflineRenderer() = default;
OfflineRenderer::~OfflineRenderer() = default;

void OfflineRenderer::close() {
    session_.close();
    musicPath_.clear();
}

// True also means that there is no music to play. A missing file is an error only when the options
// name it; the default one, looked for beside the scene, may be absent.
bool OfflineRenderer::openMusic(const RenderOptions& options, const std::string& scenePath,
                                std::string& error) {
    if (options.noMusic) return true;
    std::string path = options.music;
    const bool chosen = !path.empty();
    if (!chosen) {
        path = (std::filesystem::path(scenePath).parent_path() / kSoundtrackName).string();
        // With an error code the test does not throw, and a path that cannot be examined counts as
        // no music.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return true; // a demo without music
    }
    if (!session_.openSoundtrack(path, error)) {
        error = path + ": cannot read the soundtrack: " + error;
        return false;
    }
    musicPath_ = path;
    return true;
}

bool OfflineRenderer::open(const RenderOptions& options, std::string& error) {
    close();
    width_ = options.width;
    height_ = options.height;
    const std::string scenePath = resolveSceneFile(options.file);
    // Decoded first: a bad soundtrack is reported before anything slow.
    if (!openMusic(options, scenePath, error)) return false;
    demoContext().setResolution(width_, height_);
    WindowConfig config;
    config.pace = false;
    config.visible = false;
    // A single-sampled window: on a software rasteriser a multisampled
    // one costs about 1.6 times the frame time, and the demo's own
    // render targets keep the sampling they ask for.
    config.sampleAttempts = {};
    const DisplaySettings settings = renderSettings(options);
    if (!session_.openWindow(settings, config, true, error)) {
        // Puts the hint on a line of its own, whether or not the message already ends with a
        // newline.
        error += std::string(error.ends_with('\n') ? "" : "\n") + kGlReportHint;
        return false;
    }
    DemoSession::Loading loading;
    loading.settings = settings;
    loading.precompute = options.precompute;
    // glFinish waits until GL has completed the progress frame, so its work does not pile up
    // behind the loading.
    loading.afterProgressFrame = [] { glFinish(); };
    if (!session_.load(scenePath, loading, error)) return false;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    beginFrameLoop();
    return true;
}

// Music decides the end even if clips run on after it. With neither music nor clips the result is
// 0.
double OfflineRenderer::defaultEnd() const {
    double end = 0;
    if (hasMusic()) {
        end = AudioStream::bytes2Seconds(stream().lengthBytes());
    } else {
        for (const Track& track : demoContext().tracks)
            for (const auto& clip : track.clips)
                end = std::max(end, double(clip->end));
    }
    return std::min(end, double(kEndSeconds));
}

std::string OfflineRenderer::defaultEndReason() const {
    if (defaultEnd() >= double(kEndSeconds)) return "the player's end time";
    return hasMusic() ? "the end of the music" : "the end of the last clip";
}

// The result refers to pixels_, which the next call overwrites; copy it to keep a frame. Audio is
// fed before drawing so that the frame is drawn with the sound for t, and the recorded time covers
// feeding, drawing and reading back.
const std::vector<uint8_t>& OfflineRenderer::renderFrame(float t) {
    const double start = steadySeconds();
    session_.feedAudio(t);
    drawFrame(t);
    readFramebuffer(width_, height_, pixels_);
    session_.frameStats().add(steadySeconds() - start);
    return pixels_;
}

WarmUpResult OfflineRenderer::warmUp(int64_t frames, double fps, const std::function<bool()>& keepGoing) {
    // An empty keepGoing counts as a yes after every frame.
    return session_.warmUp(0, frames, fps, 0, [&keepGoing](int64_t) { return !keepGoing || keepGoing(); });
}

} // namespace lantern
