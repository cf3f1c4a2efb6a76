#include "app/RenderVideo.h"

#include "app/StopSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/OfflineRenderer.h"
#include "app/RenderProgress.h"
#include "platform/ChildProcess.h"
#include "platform/TempFile.h"

namespace lantern {

std::vector<std::string> ffmpegArguments(const std::string& program, const RenderOptions& options,
                                         const std::string& audioPath) {
    char fps[32];
    if (options.fps == std::floor(options.fps))
        std::snprintf(fps, sizeof fps, "%.0f", options.fps);
    else
        std::snprintf(fps, sizeof fps, "%.9g", options.fps);
    const bool mp4 = lowerExtension(options.out) == ".mp4";
    std::vector<std::string> a = {program,
                                  "-hide_banner",
                                  "-loglevel",
                                  "error",
                                  "-y",
                                  "-f",
                                  "rawvideo",
                                  "-pixel_format",
                                  "rgba",
                                  "-video_size",
                                  std::to_string(options.width) + "x" + std::to_string(options.height),
                                  "-framerate",
                                  fps,
                                  "-i",
                                  "pipe:0"};
    if (!audioPath.empty()) {
        a.insert(a.end(), {"-f", "f32le", "-ar", "44100", "-ac", "2", "-i", "file:" + audioPath});
        a.insert(a.end(), {"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
    }
    // yuv420p plays everywhere; H.264 wants even sizes for it.
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-vf",
                       "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
    if (mp4)
        a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
    else
        a.insert(a.end(), {"-f", "matroska"});
    a.push_back("file:" + options.out);
    return a;
}

namespace {

// The soundtrack's samples from `from` to `to` seconds, as raw floats in a
// temporary file; nothing is written without music.
bool writeSoundtrackSpan(const OfflineRenderer& renderer, double from, double to, TempFile& audio,
                         std::string& error) {
    if (!renderer.hasMusic()) return true;
    if (!audio.create("lantern-render-", error)) return false;
    const uint64_t first = AudioStream::seconds2Bytes(from);
    const uint64_t last = std::min(AudioStream::seconds2Bytes(to), renderer.stream().lengthBytes());
    const auto& samples = renderer.stream().samples();
    if (last > first && !audio.write(samples.data() + first / sizeof(float), size_t(last - first))) {
        error = "cannot write the soundtrack's samples to " + audio.path();
        return false;
    }
    return true;
}

// Cuts the span written from `from` at `end` seconds.
void endSoundtrackSpan(const TempFile& audio, double from, double end) {
    const uint64_t bytes = AudioStream::seconds2Bytes(end) - AudioStream::seconds2Bytes(from);
    std::error_code ec;
    if (std::filesystem::file_size(audio.path(), ec) > bytes && !ec)
        std::filesystem::resize_file(audio.path(), bytes, ec);
}

// What a failed ffmpeg leaves of the output when it wrote nothing into it.
void removeIfEmpty(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
        std::filesystem::remove(path, ec);
}

} // namespace

bool writeVideo(OfflineRenderer& renderer, const RenderOptions& options, const std::string& ffmpeg, double to,
                int64_t frames, RenderProgress& progress, std::string& error) {
    TempFile audio;
    if (!writeSoundtrackSpan(renderer, options.from, to, audio, error)) return false;
    SigpipeIgnored ignore;
    ChildProcess process;
    if (!process.start(ffmpegArguments(ffmpeg, options, audio.path()), error)) return false;
    // A stop signal ends the loop at a frame boundary; ffmpeg still gets
    // the end of its input, so the frames written make a playable video.
    for (int64_t i = 0; i < frames && !stopSignal(); ++i) {
        const auto& frame = renderer.renderFrame(renderFrameTime(options.from, i, options.fps));
        if (stopSignal()) break; // a frame the stop cut short is not written
        if (!process.write(frame.data(), frame.size())) {
            if (stopSignal()) break; // the stop interrupted a write ffmpeg was not taking
            process.finish();
            error = "ffmpeg stopped taking frames (" + process.howItEnded() + ")";
            removeIfEmpty(options.out);
            return false;
        }
        progress.frameDone(i + 1);
    }
    // A stopped render's soundtrack ends with its last frame: ffmpeg reads
    // the music as the frames need it, so it has not read past them yet.
    if (stopSignal() && !audio.path().empty())
        endSoundtrackSpan(audio, options.from, options.from + double(progress.done()) / options.fps);
    if (process.finish() != 0) {
        error = "ffmpeg failed (" + process.howItEnded() + ")";
        removeIfEmpty(options.out);
        return false;
    }
    return true;
}

} // namespace lantern
