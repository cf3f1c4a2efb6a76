#include "app/RenderCommand.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Operators/Bitmap/PngCodec.h"
#include "app/ExitStatus.h"
#include "app/RenderProgress.h"
#include "app/StopSignal.h"
#include "platform/SdlLog.h"

namespace lantern {

namespace {

std::string formatSeconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// A time as given: 2.5, 300, 1e+308.
std::string formatTime(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

int fail(const std::string& message) {
    printError("render: " + message);
    return kExitBadInput;
}

bool writeFramePng(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, const std::string& path,
                   std::string& error) {
    Bitmap bitmap(w, h);
    std::memcpy(bitmap.bytes(), rgba.data(), rgba.size());
    if (!writePngFile(bitmap, path, error, PngEffort::Fast)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// After SIGINT or SIGTERM: what was written, and the status a shell
// expects of a process stopped by that signal.
int reportStop(const RenderProgress& progress, const RenderOptions& options) {
    std::fprintf(stderr, "\nlantern: render stopped by %s after %lld frames; %s holds them\n",
                 stopSignalName(stopSignal()), (long long)progress.done(), options.out.c_str());
    return stopExitStatus(stopSignal());
}

// The arguments, or the exit status of a usage error or --help.
bool readArguments(const std::vector<std::string>& args, RenderOptions& options, RenderOutputKind& kind,
                   int& status) {
    bool help = false;
    std::string error;
    if (!parseRenderArguments(args, options, help, error) ||
        (!help && !classifyRenderOutput(options, kind, error))) {
        printError("render: " + error);
        std::fputs(kRenderUsage, stderr);
        status = kExitUsage;
        return false;
    }
    if (help) {
        std::fputs(kRenderUsage, stdout);
        status = kExitOk;
        return false;
    }
    return true;
}

int renderOnePng(OfflineRenderer& renderer, const RenderOptions& options) {
    std::string error;
    const auto& frame = renderer.renderFrame(static_cast<float>(*options.at));
    // A stop during the frame cut its drawing short: nothing is written.
    if (stopSignal()) {
        std::fprintf(stderr, "\nlantern: render stopped by %s; nothing written\n",
                     stopSignalName(stopSignal()));
        return stopExitStatus(stopSignal());
    }
    if (!writeFramePng(frame, options.width, options.height, options.out, error)) return fail(error);
    std::printf("lantern: wrote %s (the frame at %s s)\n", options.out.c_str(),
                formatSeconds(*options.at).c_str());
    return kExitOk;
}

int renderPngSequence(OfflineRenderer& renderer, const RenderOptions& options, int64_t frames,
                      RenderProgress& progress) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(framePath(options.out, 0)).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::string error;
    for (int64_t i = 0; i < frames && !stopSignal(); ++i) {
        const auto& frame = renderer.renderFrame(renderFrameTime(options.from, i, options.fps));
        if (stopSignal()) break; // a frame the stop cut short is not written
        if (!writeFramePng(frame, options.width, options.height, framePath(options.out, i), error))
            return fail(error);
        progress.frameDone(i + 1);
    }
    if (stopSignal()) return reportStop(progress, options);
    std::printf("lantern: wrote %lld frames to %s\n", (long long)frames, options.out.c_str());
    return kExitOk;
}

int renderVideo(OfflineRenderer& renderer, const RenderOptions& options, const std::string& ffmpeg, double to,
                int64_t frames, RenderProgress& progress) {
    std::string error;
    if (!writeVideo(renderer, options, ffmpeg, to, frames, progress, error)) return fail(error);
    if (stopSignal()) return reportStop(progress, options);
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(options.out, ec);
    std::printf("lantern: wrote %s (%lld frames, %.2f s of demo%s) in %.1f s\n", where.string().c_str(),
                (long long)frames, double(frames) / options.fps,
                renderer.hasMusic() ? " with sound" : ", silent", progress.seconds());
    return kExitOk;
}

void printStats(const OfflineRenderer& renderer) {
    std::fputs(formatStats(renderer.frameStats(), renderer.loadTimes()).c_str(), stdout);
}

// Steps the frames before the first one drawn, so that it shows what a
// render from 0 shows. False when a stop signal came first.
bool warmUpTo(OfflineRenderer& renderer, int64_t frames, double fps) {
    if (frames <= 0) return true;
    const WarmUpResult w = renderer.warmUp(frames, fps, [] { return !stopSignal(); });
    if (!w.complete) return false;
    const double demoSeconds = double(frames) / fps;
    // The steps cost in proportion to the span; the one frame drawn does not.
    std::printf("lantern: warmed up %lld frames (%.3f s of demo) in %.2f s: %.1f ms per second of demo, "
                "and %.0f ms to draw the last one\n",
                (long long)frames, demoSeconds, w.seconds, 1000 * (w.seconds - w.drawSeconds) / demoSeconds,
                1000 * w.drawSeconds);
    return true;
}

} // namespace

int runRenderCommand(const std::vector<std::string>& args) {
    RenderOptions options;
    RenderOutputKind kind = RenderOutputKind::Png;
    int status = kExitOk;
    if (!readArguments(args, options, kind, status)) return status;
    setSdlLogVerbose(options.verbose);
    std::string ffmpeg;
    if (kind == RenderOutputKind::Video) {
        ffmpeg = findProgram("ffmpeg");
        if (ffmpeg.empty())
            return fail(
                "a video needs the ffmpeg program, which is not on PATH; install the Debian package "
                "'ffmpeg' (sudo apt-get install ffmpeg), or render PNG frames with --out frames/%05d.png");
    }

    // Before SDL starts, which would swallow both signals.
    installStopSignals(StopMode::AtFrameBoundary);
    OfflineRenderer renderer;
    std::string error;
    if (!renderer.open(options, error)) return fail(error);
    // A start past the end would step through the whole demo to draw
    // nothing of it.
    const double end = renderer.defaultEnd();
    if (options.at ? *options.at > end : !options.to && options.from >= end)
        return fail(std::string(options.at ? "--at " : "--from ") +
                    formatTime(options.at.value_or(options.from)) + " s lies past the demo's end at " +
                    formatSeconds(end) + " s (" + renderer.defaultEndReason() + ")");
    // Frames sit on the grid k / fps: a span starts at the frame nearest
    // to --from, and so does the soundtrack of a video.
    const int64_t first =
        options.at ? gridFramesBefore(*options.at, options.fps) : renderFirstFrame(options.from, options.fps);
    if (!options.at) options.from = double(first) / options.fps;
    stopAtFrameBoundariesFromNow();
    if (!warmUpTo(renderer, first, options.fps)) {
        std::fprintf(stderr, "\nlantern: render stopped by %s while warming up; nothing written\n",
                     stopSignalName(stopSignal()));
        return stopExitStatus(stopSignal());
    }
    if (kind == RenderOutputKind::Png) {
        const int result = renderOnePng(renderer, options);
        if (options.stats && result == kExitOk) printStats(renderer);
        return result;
    }

    const double to = options.to ? *options.to : end;
    const int64_t frames = renderFrameCount(options.from, to, options.fps);
    if (frames <= 0)
        return fail("nothing to render between " + formatSeconds(options.from) + " s and " +
                    formatSeconds(to) + " s; give --to");
    RenderProgress progress(frames);
    // The soundtrack of a video spans its frames, so that spans rendered
    // apart join without a gap.
    const double framesEnd = double(first + frames) / options.fps;
    const int result = kind == RenderOutputKind::PngSequence
                           ? renderPngSequence(renderer, options, frames, progress)
                           : renderVideo(renderer, options, ffmpeg, framesEnd, frames, progress);
    if (options.stats && result == kExitOk) printStats(renderer);
    return result;
}

} // namespace lantern
