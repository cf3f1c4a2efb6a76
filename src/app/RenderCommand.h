#pragma once
// `lantern render FILE --out PATH`: frame-exact offline rendering without a
// display. The demo is drawn by the same frame function as the player, at
// times from + i / fps, with the music's sample windows taken from the
// decoded soundtrack, so two renders of the same frames are identical.
// Output: one PNG (--at), a PNG sequence (a %05d in the path) or a video
// with the soundtrack through the ffmpeg program (.mp4, .mkv).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EvalRequest.h"
#include "platform/AudioStream.h"
#include "platform/Window.h"

namespace lantern {

class ArrayOperator;
class Demo;
class Operator;

struct RenderOptions {
    std::string file;  // a data.bin, scene text, or a folder holding either
    std::string out;
    std::string music; // empty: the soundtrack beside FILE, when there is one
    bool noMusic = false;
    double fps = 60;
    int32_t width = 1280, height = 720;
    double from = 0;
    std::optional<double> to; // default: the music's end, else the last clip's
    std::optional<double> at; // one frame at this time
};

enum class RenderOutputKind { Png, PngSequence, Video };

// Parses the arguments after "render". False with `error` set for a
// usage error; `help` is set for --help.
bool parseRenderArguments(const std::vector<std::string>& args, RenderOptions& options, bool& help,
                          std::string& error);
// What --out asks for; false with `error` when the path and --at disagree.
bool classifyRenderOutput(const RenderOptions& options, RenderOutputKind& kind, std::string& error);

// True when the path holds a frame-number field: %d or %0Nd.
bool hasFramePattern(const std::string& path);
// The path with its first frame-number field replaced by the number
// (printf's %0Nd rules) and %% by %; nothing else in it is interpreted.
std::string framePath(const std::string& pattern, int64_t frame);

// Frames in [from, to): ceil((to - from) x fps), at least 0.
int64_t renderFrameCount(double from, double to, double fps);
// Frame i's demo time, from + i / fps, as the single-precision time the
// frame function takes.
float renderFrameTime(double from, int64_t i, double fps);

// The scene file a FILE argument names: a folder stands for the data.bin
// in it or, without one, its only scene text (.yaml, .yml, .json).
std::string resolveSceneFile(const std::string& file);

// The ffmpeg arguments (argv[0] included) for a video of raw RGBA frames
// on standard input and, when audioPath is not empty, raw float stereo
// samples at 44.1 kHz. The output is named with ffmpeg's file: protocol
// so that no name can be taken for an option, a URL or another protocol.
std::vector<std::string> ffmpegArguments(const std::string& program, const RenderOptions& options,
                                         const std::string& audioPath);
// The full path of an executable found on PATH; empty when there is none.
std::string findProgram(const std::string& name);

// A loaded demo in a hidden window on SDL's offscreen driver, drawn one
// frame at a time.
class OfflineRenderer {
public:
    OfflineRenderer();
    ~OfflineRenderer();
    OfflineRenderer(const OfflineRenderer&) = delete;
    OfflineRenderer& operator=(const OfflineRenderer&) = delete;

    // Window, GL, the demo and its soundtrack. False with `error` set.
    bool open(const RenderOptions& options, std::string& error);
    // Frees the demo and the GL objects, then the window.
    void close();

    // Draws the frame at time t and reads it back: width x height RGBA
    // pixels, top row first.
    const std::vector<uint8_t>& renderFrame(float t);

    bool hasMusic() const { return haveMusic_; }
    const AudioStream& stream() const { return stream_; }
    const std::string& musicPath() const { return musicPath_; }
    // The music's end, or the end of the last clip without music; capped
    // at the player's end time.
    double defaultEnd() const;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    bool openMusic(const RenderOptions& options, const std::string& scenePath, std::string& error);
    // Hands the receiver the window of the last sync at or before t.
    void applyAudioWindow(float t);

    DemoWindow window_;
    bool videoStarted_ = false;
    std::unique_ptr<Demo> demo_;
    ArrayOperator* audioTarget_ = nullptr;
    AudioStream stream_;
    bool haveMusic_ = false;
    std::string musicPath_;
    std::vector<uint64_t> syncs_;
    int64_t appliedSync_ = -1;
    std::vector<float> samples_;
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0, height_ = 0;
};

int runRenderCommand(const std::vector<std::string>& args);

// `lantern eval` of a render operator: draws it in a hidden window of the
// demo's screen size and writes its output to --out as a PNG. NotMine for
// other operators. Call it before anything updates the operator: the GL
// context comes into being here.
EvalResult evalRender(Operator& op, const EvalRequest& request);

} // namespace lantern
