/*
 * Parses the options of `render`, decides from the output path what kind of file is wanted, and
 * holds the arithmetic between seconds and frame numbers. Frame k is at k / fps, counted from 0
 * whatever the start, and the functions from gridFrameTime down keep to that grid; a change in
 * their rounding shifts which frames a span contains. findFramePattern is the one place that knows
 * what a frame-number field looks like, so classifyRenderOutput and framePath agree on it.
 */
#include "app/RenderArguments.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/CommandOptions.h"

namespace lantern {

const char* const kRenderUsage =
    "usage: lantern render FILE --out PATH [--fps N] [--size WxH] [--from S] [--to S]\n"
    "                      [--at S] [--music F | --no-music] [--quality 0-4]\n"
    "                      [--samples 0|2|4] [--aspect W:H] [--stats] [--verbose]\n"
    "\n"
    "Renders a demo without a display, frame by frame, with the player's own frame code.\n"
    "\n"
    "  FILE        a data.bin, scene text (.yaml), or a folder holding one\n"
    "  --out PATH  frames.mp4 or .mkv: a video with the soundtrack (needs ffmpeg);\n"
    "              frames/%05d.png: one PNG per frame, numbered from 0;\n"
    "              frame.png with --at: one PNG\n"
    "  --fps N     frames per second (default 60)\n"
    "  --size WxH  picture size (default 1280x720)\n"
    "  --from S    start at the frame nearest to S seconds (default 0); frame k is\n"
    "              always at k / fps, and the frames before the start are stepped\n"
    "              without drawing first, so that frames and the music-driven state\n"
    "              (Pid, ArrayFIFO, spectrum) equal those of a render from 0: spans\n"
    "              rendered apart join into the whole (ffmpeg -f concat)\n"
    "  --to S      end time: frames before S (default: the end of the music, else\n"
    "              of the last clip, but at most 231 s, where the player stops:\n"
    "              the earlier of the two)\n"
    "  --at S      render only the frame at S seconds, after stepping the frames\n"
    "              before it at --fps\n"
    "  --music F   the soundtrack (default: tamblor_-_quisset.mp3 beside FILE)\n"
    "  --no-music  no soundtrack: silent video, no sample windows\n"
    "  --quality Q the demo's detail level, 0 poor .. 4 ultra (default 2), as the\n"
    "              setup dialog offers it: a 4K render wants 4\n"
    "  --samples N the demo's off-screen multisampling: 0, 2 or 4 (default 2)\n"
    "  --aspect W:H  aspect ratio the demo composes for, or a number (default:\n"
    "              the picture's, from --size)\n"
    "  --stats     at the end, print the number of frames, the time to draw a\n"
    "              frame (median, 95th percentile, maximum) and the load time\n"
    "  --verbose   also print what SDL logs\n";

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which bytes above 127 become where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

namespace {

// Where the first frame-number field from `from` on starts and ends; npos
// when none.
std::pair<size_t, size_t> findFramePattern(const std::string& path, size_t from = 0) {
    // A field is %d with at most two digits in between. The result is a half-open range:
    // "frames/%05d.png" gives 7 and 11. A doubled %% is skipped as a pair, so "%%d" is no field,
    // and "%100d" is passed over for its third digit.
    for (size_t i = from; i < path.size(); ++i) {
        if (path[i] != '%') continue;
        if (i + 1 < path.size() && path[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j])))
            ++j;
        if (j < path.size() && path[j] == 'd' && j - i - 1 <= 2) return {i, j + 1};
    }
    return {std::string::npos, std::string::npos};
}

} // namespace

// As options are written while they are read, a false return may leave some of them changed.
bool parseRenderArguments(const std::vector<std::string>& args, RenderOptions& options, bool& help,
                          std::string& error) {
    bool haveFile = false;
    // Landing places for the parsers of --aspect and --quality. The rows below hold references to
    // them, so they have to be declared before the table and outlive it; options receives a value
    // only once it has parsed.
    float aspect = 0;
    int32_t quality = 0;
    const std::vector<CommandOption> rows = {
        CommandOption{"--out", "-o", true,
                      [&options](const std::string& v, std::string& error) {
                          options.out = v;
                          if (!v.empty()) return true;
                          error = "--out needs a file name";
                          return false;
                      }},
        fpsOption(options.fps),
        sizeOption(options.width, options.height),
        secondsOption("--from", options.from),
        secondsOption("--to", options.to),
        secondsOption("--at", options.at),
        musicOption(options.music),
        switchOption("--no-music", options.noMusic),
        switchOption("--stats", options.stats),
        switchOption("--verbose", options.verbose),
        CommandOption{
            "--quality", "", true,
            [&options, &quality, row = qualityOption(quality)](const std::string& v, std::string& error) {
                if (!row.apply(v, error)) return false;
                options.quality = quality;
                return true;
            }},
        samplesOption(options.samples),
        CommandOption{
            "--aspect", "", true,
            [&options, &aspect, row = aspectOption(aspect)](const std::string& v, std::string& error) {
                if (!row.apply(v, error)) return false;
                options.aspectRatio = aspect;
                return true;
            }},
    };
    if (!parseCommandOptions(args, rows, options.file, haveFile, help, error)) return false;
    // Comes before the checks for FILE and --out, which a plain --help would fail.
    if (help) return true;
    if (!haveFile) {
        error = "which demo? give FILE";
        return false;
    }
    if (options.out.empty()) {
        error = "where to? give --out PATH";
        return false;
    }
    return checkMusicChoice(options.music, options.noMusic, error) &&
           checkSpan(options.from, options.to, error);
}

// The order of the tests decides: --at comes first and rules out videos and numbered names, then
// the extension, then the field. "clip%05d.mp4" is therefore one video, not a sequence.
bool classifyRenderOutput(const RenderOptions& options, RenderOutputKind& kind, std::string& error) {
    const std::string ext = lowerExtension(options.out);
    const bool video = ext == ".mp4" || ext == ".mkv";
    if (options.at) {
        if (video || hasFramePattern(options.out)) {
            error = "--at renders one frame: give a PNG path without a frame number";
            return false;
        }
        kind = RenderOutputKind::Png;
        return true;
    }
    if (video) {
        kind = RenderOutputKind::Video;
        return true;
    }
    if (hasFramePattern(options.out)) {
        // Only the first field is numbered: a second would stay in every
        // name as it is.
        if (findFramePattern(options.out, findFramePattern(options.out).second).first != std::string::npos) {
            error =
                "--out " + options.out + ": a PNG sequence takes one frame number (such as %05d), not two";
            return false;
        }
        kind = RenderOutputKind::PngSequence;
        return true;
    }
    error = "--out " + options.out +
            ": a video wants .mp4 or .mkv, a PNG sequence a frame number such as frames/%05d.png, "
            "and one PNG needs --at";
    return false;
}

bool hasFramePattern(const std::string& path) {
    return findFramePattern(path).first != std::string::npos;
}

// "frames/%05d.png" with frame 42 gives "frames/00042.png". Padding is always with zeros, so %5d
// acts like %05d, and a number wider than the field is written whole. Each %% becomes one %:
// "100%%/%03d.png" with 7 gives "100%/007.png". Without a field, start is npos and no index
// matches it.
std::string framePath(const std::string& pattern, int64_t frame) {
    auto [start, end] = findFramePattern(pattern);
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (i == start) {
            // A range of two characters is a bare %d, without a width. Otherwise the digits
            // between % and d are the width.
            int width = end - start > 2 ? std::atoi(pattern.substr(start + 1, end - start - 2).c_str()) : 0;
            std::string digits = std::to_string(frame);
            if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
            out += digits;
            // The loop's own increment then lands on the first character after the field.
            i = end - 1;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Divides the index anew instead of adding up steps, so rounding does not build up over a long
// render. The narrowing to float comes last.
float gridFrameTime(int64_t k, double fps) {
    return static_cast<float>(double(k) / fps);
}

namespace {

// A frame index from a product of time and rate: times too large for an
// index (--to 1e308) end at the largest one instead of overflowing.
int64_t frameIndex(double frames) {
    // Converting a double beyond the range of int64_t is undefined, so the cap comes before the
    // cast. Half the type's range also leaves room to add a frame offset to the result.
    constexpr double kLast = 4611686018427387904.0; // 2^62
    return frames >= kLast ? int64_t(kLast) : int64_t(frames);
}

} // namespace

// Rounds halves up: at 60 fps 1.004 s is 60.24 and gives frame 60, 1.01 s is 60.6 and gives 61.
int64_t nearestGridFrame(double t, double fps) {
    return frameIndex(std::floor(t * fps + 0.5));
}

// Counts the frames earlier than t, which is also the index of the first frame not before it. At
// 60 fps 2.004 s is 120.24 and gives 121, frames 0 to 120. Times below zero give 0.
int64_t gridFramesBefore(double t, double fps) {
    // A hair of tolerance so that 2.0 s at 60 fps ends before frame 120,
    // not 121.
    return std::max<int64_t>(0, frameIndex(std::ceil(t * fps - 1e-9)));
}

int64_t renderFirstFrame(double from, double fps) {
    return nearestGridFrame(from, fps);
}

int64_t renderFrameCount(double from, double to, double fps) {
    // Written as negated comparisons so that a NaN also ends in 0 frames.
    if (!(to > from) || !(fps > 0)) return 0;
    // The start is rounded to the nearest frame and the end is exclusive. From 1 to 2 s at 60 fps
    // is 120 - 60 = 60 frames, and a span starting at 2 s goes on with frame 120. A very short
    // span can come out as 0.
    return std::max<int64_t>(0, gridFramesBefore(to, fps) - renderFirstFrame(from, fps));
}

// Snaps the start first and then counts from it: from 1.004 s at 60 fps, i = 30 is frame 90, at
// 1.5 s.
float renderFrameTime(double from, int64_t i, double fps) {
    return gridFrameTime(renderFirstFrame(from, fps) + i, fps);
}

} // namespace lantern
