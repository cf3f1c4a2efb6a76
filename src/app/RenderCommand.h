#pragma once
// `lantern render FILE --out PATH`: frame-exact offline rendering without a
// display. The demo is drawn by the same frame function as the player, at
// times from + i / fps, with the music's sample windows taken from the
// decoded soundtrack, so two renders of the same frames are identical.
// Output: one PNG (--at), a PNG sequence (a %05d in the path) or a video
// with the soundtrack through the ffmpeg program (.mp4, .mkv).

#include <string>
#include <vector>

// The command's parts, which its callers and tests use too.
#include "app/EvalRender.h"
#include "app/OfflineRenderer.h"
#include "app/RenderArguments.h"
#include "app/RenderVideo.h"
#include "app/SceneInput.h"
#include "platform/ChildProcess.h"

namespace lantern {

int runRenderCommand(const std::vector<std::string>& args);

} // namespace lantern
