#pragma once
// A rendered span as a video with the soundtrack, encoded by the ffmpeg
// program from raw frames on its standard input.

#include <cstdint>
#include <string>
#include <vector>

#include "app/RenderArguments.h"

namespace lantern {

class OfflineRenderer;
class RenderProgress;

// The ffmpeg arguments (argv[0] included) for a video of raw RGBA frames
// on standard input and, when audioPath is not empty, raw float stereo
// samples at 44.1 kHz. The output is named with ffmpeg's file: protocol
// so that no name can be taken for an option, a URL or another protocol.
std::vector<std::string> ffmpegArguments(const std::string& program, const RenderOptions& options,
                                         const std::string& audioPath);

// Renders `frames` frames from options.from on and hands them to ffmpeg
// (at `ffmpeg`), with the soundtrack from options.from to `to` when the
// renderer has one. False with `error` set.
bool writeVideo(OfflineRenderer& renderer, const RenderOptions& options, const std::string& ffmpeg, double to,
                int64_t frames, RenderProgress& progress, std::string& error);

} // namespace lantern
