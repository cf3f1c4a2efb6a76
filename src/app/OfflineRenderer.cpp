#include "app/OfflineRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Operators/Array/ArrayOperator.h"
#include "Operators/Array/AudioWindow.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderReadback.h"
#include "app/Driver.h"
#include "app/Frame.h"
#include "app/GlReport.h"
#include "app/GlStartup.h"
#include "app/SceneInput.h"
#include "core/DemoContext.h"
#include "scenefile/ProcessState.h"
#include "scenefile/SceneLoader.h"

namespace lantern {

namespace {

// The player's display settings for a picture of width x height.
DisplaySettings renderSettings(int32_t width, int32_t height, int32_t quality) {
    DisplaySettings settings = defaultDisplaySettings();
    settings.quality = quality;
    settings.width = width;
    settings.height = height;
    settings.fullScreen = false;
    settings.aspectRatio = float(width) / float(height);
    return settings;
}

// The loading screen is drawn at most 30 times a second.
constexpr double kLoadingFrameInterval = 1.0 / 30;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

OfflineRenderer::OfflineRenderer() = default;
OfflineRenderer::~OfflineRenderer() {
    close();
}

void OfflineRenderer::close() {
    if (demo_ || window_.isOpen()) {
        demo_.reset();
        resetProcessState();
    }
    feed_.open(nullptr);
    stepper_.forget();
    stream_.free();
    window_.destroy();
    audioTarget_ = nullptr;
}

bool OfflineRenderer::openMusic(const RenderOptions& options, const std::string& scenePath,
                                std::string& error) {
    haveMusic_ = false;
    feed_.open(nullptr);
    if (options.noMusic) return true;
    std::string path = options.music;
    const bool chosen = !path.empty();
    if (!chosen) {
        path = (std::filesystem::path(scenePath).parent_path() / kSoundtrackName).string();
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return true; // a demo without music
    }
    if (!stream_.openFile(path)) {
        error = path + ": cannot read the soundtrack: " + stream_.error;
        return false;
    }
    haveMusic_ = true;
    musicPath_ = path;
    feed_.open(&stream_);
    return true;
}

bool OfflineRenderer::openWindow(std::string& error) {
    WindowConfig config;
    config.pace = false;
    config.visible = false;
    // A single-sampled window: on a software rasteriser a multisampled
    // one costs about 1.6 times the frame time, and the demo's own
    // render targets keep the sampling they ask for.
    config.sampleAttempts = {};
    if (openHeadlessGl(window_, renderSettings(width_, height_, quality_), config, error)) return true;
    error += std::string(error.ends_with('\n') ? "" : "\n") + kGlReportHint;
    return false;
}

bool OfflineRenderer::loadScene(const std::string& scenePath, bool precompute, std::string& error) {
    std::string path = scenePath;
    try {
        const double start = steadySeconds();
        SceneInput input = readSceneInput(scenePath);
        loadTimes_.read = steadySeconds() - start;
        path = input.path;
        LoadOptions load;
        load.settings = renderSettings(width_, height_, quality_);
        load.phases = &loadTimes_.phases;
        load.precompute = precompute;
        // The loading screen is drawn as the player draws it (into the
        // hidden window), so the load time is the one a viewer waits.
        load.progressInterval = kLoadingFrameInterval;
        load.progress = [this](float p, Operator* loadingRoot) {
            drawProgressFrame(p, loadingRoot, width_, height_);
            glFinish();
        };
        demo_ = loadDemo(input.compressed, load);
    } catch (const std::exception& e) {
        error = describeError(path, e);
        return false;
    }
    audioTarget_ = dynamic_cast<ArrayOperator*>(demo_->audioTarget);
    return true;
}

bool OfflineRenderer::open(const RenderOptions& options, std::string& error) {
    close();
    frameStats_ = FrameStats();
    loadTimes_ = LoadTimes();
    width_ = options.width;
    height_ = options.height;
    quality_ = options.quality;
    const std::string scenePath = resolveSceneFile(options.file);
    // Decoded first: a bad soundtrack is reported before anything slow.
    if (!openMusic(options, scenePath, error)) return false;
    demoContext().setResolution(width_, height_);
    if (!openWindow(error) || !loadScene(scenePath, options.precompute, error)) return false;
    stepper_.forget();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    beginFrameLoop();
    return true;
}

double OfflineRenderer::defaultEnd() const {
    double end = 0;
    if (haveMusic_) {
        end = AudioStream::bytes2Seconds(stream_.lengthBytes());
    } else {
        for (const Track& track : demoContext().tracks)
            for (const auto& clip : track.clips)
                end = std::max(end, double(clip->end));
    }
    return std::min(end, double(kEndSeconds));
}

void OfflineRenderer::applyAudioWindow(float t) {
    if (haveMusic_) feed_.apply(audioTarget_, t);
}

const std::vector<uint8_t>& OfflineRenderer::renderFrame(float t) {
    const double start = steadySeconds();
    applyAudioWindow(t);
    drawFrame(t);
    readFramebuffer(width_, height_, pixels_);
    frameStats_.add(steadySeconds() - start);
    return pixels_;
}

WarmUpResult OfflineRenderer::warmUp(int64_t frames, double fps, const std::function<bool()>& keepGoing) {
    return lantern::warmUp(
        stepper_, 0, frames, fps, [this](float t) { applyAudioWindow(t); }, 0,
        [&keepGoing](int64_t) { return !keepGoing || keepGoing(); });
}

} // namespace lantern
