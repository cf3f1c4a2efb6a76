#pragma once
// A loaded demo drawn one frame at a time without a display, by the same
// frame function as the player, at any time asked for. The music's sample
// windows come from the decoded soundtrack at the sync positions before
// each frame's time, so two renders of the same frames are identical.
// A render that starts later than 0 first warms up: it steps the frames
// before its start without drawing them, so that it draws what a render
// from 0 draws.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DemoSession.h"
#include "app/RenderArguments.h"

namespace lantern {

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
    // Steps grid frames 0 .. frames - 1 (frame k at k / fps) as a render
    // from 0 would draw them, without drawing but the last one, which is
    // not read back. Call it once, before the first renderFrame.
    // `keepGoing`, asked after each frame, may stop it early.
    WarmUpResult warmUp(int64_t frames, double fps, const std::function<bool()>& keepGoing = {});

    bool hasMusic() const { return session_.hasMusic(); }
    const AudioStream& stream() const { return session_.stream(); }
    const std::string& musicPath() const { return musicPath_; }
    // The music's end, or the end of the last clip without music; capped
    // at the player's end time.
    double defaultEnd() const;
    // What defaultEnd is: "the end of the music", "the end of the last
    // clip", or "the player's end time" when that comes first.
    std::string defaultEndReason() const;
    int32_t width() const { return width_; }
    // Every renderFrame's time to draw and read back, and where the
    // loading time went.
    const FrameStats& frameStats() const { return session_.frameStats(); }
    const LoadTimes& loadTimes() const { return session_.loadTimes(); }
    int32_t height() const { return height_; }
    // The loaded demo (its item table names the operators); null before open.
    const Demo* demo() const { return session_.demo(); }

  private:
    bool openMusic(const RenderOptions& options, const std::string& scenePath, std::string& error);

    DemoSession session_;
    std::string musicPath_;
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0, height_ = 0;
};

} // namespace lantern
