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
#include <string>
#include <vector>

#include "app/FrameStats.h"
#include "app/FrameWarmUp.h"
#include "app/RenderArguments.h"
#include "platform/AudioStream.h"
#include "platform/Window.h"

namespace lantern {

class ArrayOperator;
class Demo;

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

    bool hasMusic() const { return haveMusic_; }
    const AudioStream& stream() const { return stream_; }
    const std::string& musicPath() const { return musicPath_; }
    // The music's end, or the end of the last clip without music; capped
    // at the player's end time.
    double defaultEnd() const;
    int32_t width() const { return width_; }
    // Every renderFrame's time to draw and read back, and where the
    // loading time went.
    const FrameStats& frameStats() const { return frameStats_; }
    const LoadTimes& loadTimes() const { return loadTimes_; }
    int32_t height() const { return height_; }
    // The loaded demo (its item table names the operators); null before open.
    const Demo* demo() const { return demo_.get(); }

  private:
    bool openMusic(const RenderOptions& options, const std::string& scenePath, std::string& error);
    bool openWindow(std::string& error);
    bool loadScene(const std::string& scenePath, bool precompute, std::string& error);
    // Hands the receiver the window of the last sync at or before t.
    void applyAudioWindow(float t);

    DemoWindow window_;
    std::unique_ptr<Demo> demo_;
    ArrayOperator* audioTarget_ = nullptr;
    AudioStream stream_;
    bool haveMusic_ = false;
    std::string musicPath_;
    SampleWindowFeed feed_;
    FrameStepper stepper_;
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0, height_ = 0;
    int32_t quality_ = 2;
    FrameStats frameStats_;
    LoadTimes loadTimes_;
};

} // namespace lantern
