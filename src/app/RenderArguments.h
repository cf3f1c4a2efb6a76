#pragma once
// What `lantern render` is asked for: the options after "render", the kind
// of output --out names, and the frames of the rendered span.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lantern {

struct RenderOptions {
    std::string file; // a data.bin, scene text, or a folder holding either
    std::string out;
    std::string music; // empty: the soundtrack beside FILE, when there is one
    bool noMusic = false;
    double fps = 60;
    int32_t width = 1280, height = 720;
    // The setup dialog's off-screen multisampling and the aspect ratio the
    // demo composes for (default: the picture's), as play takes them.
    int32_t samples = 2;
    std::optional<float> aspectRatio;
    double from = 0;
    std::optional<double> to; // default: the music's end, else the last clip's
    std::optional<double> at; // one frame at this time
    bool stats = false;       // print frame-time figures and load phases at the end
    // The setup dialog's quality, 0-4, which sizes a demo's own targets;
    // default: the player's.
    std::optional<int32_t> quality;
    // False: no root is computed after loading; each operator computes when
    // a frame first needs it, as after a reload under `play --watch`.
    bool precompute = true;
    bool verbose = false; // SDL's own log lines on stderr too
};

enum class RenderOutputKind { Png, PngSequence, Video };

extern const char* const kRenderUsage;

// Parses the arguments after "render". False with `error` set for a
// usage error; `help` is set for --help.
bool parseRenderArguments(const std::vector<std::string>& args, RenderOptions& options, bool& help,
                          std::string& error);
// What --out asks for; false with `error` when the path and --at disagree.
bool classifyRenderOutput(const RenderOptions& options, RenderOutputKind& kind, std::string& error);

// The extension of a path in lower case, dot included (".mp4").
std::string lowerExtension(const std::string& path);

// True when the path holds a frame-number field: %d or %0Nd.
bool hasFramePattern(const std::string& path);
// The path with its first frame-number field replaced by the number
// (printf's %0Nd rules) and %% by %; nothing else in it is interpreted.
std::string framePath(const std::string& pattern, int64_t frame);

// Frames sit on one grid whatever the span: frame k of a demo at `fps`
// frames a second is at k / fps, so that spans rendered apart and joined
// give the frames of one render of the whole.
//
// Frame k's time as the single-precision time the frame function takes.
float gridFrameTime(int64_t k, double fps);
// The grid frame nearest to t seconds (halves round up).
int64_t nearestGridFrame(double t, double fps);
// The number of grid frames before t, which is the first frame at or
// after t.
int64_t gridFramesBefore(double t, double fps);

// A span's first frame: the grid frame nearest to `from`.
int64_t renderFirstFrame(double from, double fps);
// Frames of the span: from its first frame up to the last frame before
// `to`; at least 0.
int64_t renderFrameCount(double from, double to, double fps);
// The span's frame i: grid frame renderFirstFrame(from) + i.
float renderFrameTime(double from, int64_t i, double fps);

} // namespace lantern
