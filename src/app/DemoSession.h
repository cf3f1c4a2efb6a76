#pragma once
// One loaded demo's run time, for every command that runs one: the window
// (on the display, or hidden on SDL's offscreen driver) with the demo's GL
// ready, the scene read and loaded with its progress frames, the soundtrack
// and the sample windows cut from it, the frame stepper and the state
// loading left (from which a warm-up starts again), load times and frame
// figures, and reloading a watched scene. The player, `render`, `profile`
// and `eval` drive one; it tears down in one order: the soundtrack stops,
// the demo's operators go, then the process-wide state (its GL objects
// while the context still exists), then the window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameStats.h"
#include "app/FrameWarmUp.h"
#include "app/SceneInput.h"
#include "app/SceneWatcher.h"
#include "loader/SceneLoader.h"
#include "platform/AudioStream.h"
#include "platform/Window.h"

namespace lantern {

class ArrayOperator;

// Frees a demo and puts the process-wide state back as a fresh process has
// it (with the context current, when one exists). keepTextFolder keeps the
// folder text files are read from, for a reload of the same scene.
void releaseDemo(std::unique_ptr<Demo>& demo, bool keepTextFolder = false);

class DemoSession {
  public:
    DemoSession() = default;
    ~DemoSession() { close(); }
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // The soundtrack stops and is freed, the demo goes with the process
    // state, then the window; the session can be opened again.
    void close();

    // Decodes the soundtrack and feeds its sample windows to the demo's
    // audio target. False with `error` holding the decoder's reason.
    bool openSoundtrack(const std::string& path, std::string& error);
    bool hasMusic() const { return haveMusic_; }
    AudioStream& stream() { return stream_; }
    const AudioStream& stream() const { return stream_; }

    // The window with the demo's GL ready: on SDL's offscreen driver when
    // `headless` (the same pictures on every machine), else on the display
    // SDL's video already started on. False with `error` holding the one
    // message (kGlReportHint tells how to see the GL), the window closed
    // again.
    bool openWindow(const DisplaySettings& settings, const WindowConfig& config, bool headless,
                    std::string& error);
    DemoWindow& window() { return window_; }
    bool hasWindow() const { return window_.isOpen(); }

    struct Loading {
        DisplaySettings settings;
        bool precompute = true;
        // The loading screen is drawn into the window, at most 30 times a
        // second, between these two (which pump the window's events, present
        // or finish the frame). They may throw to abandon loading: the loader
        // keeps nothing half-built.
        std::function<void()> beforeProgressFrame;
        std::function<void()> afterProgressFrame;
    };
    // Reads the scene input (data.bin, a folder holding one, scene text)
    // and loads it, timing both; captures the state loading left. False
    // with `error` naming the file and the problem.
    bool load(const std::string& path, const Loading& loading, std::string& error);
    // The same for a scene input already read (a command that looks into
    // the file before loading it).
    bool load(SceneInput input, const Loading& loading, std::string& error);
    Demo* demo() { return demo_.get(); }
    const Demo* demo() const { return demo_.get(); }
    ArrayOperator* audioTarget() const { return audioTarget_; }
    // The file actually read, and whether it was scene text.
    const std::string& scenePath() const { return scenePath_; }
    bool fromText() const { return fromText_; }

    // Watches the files of the scene text loaded; a data.bin is refused.
    bool watch(bool polling, std::string& error);
    bool watching() const { return watcher_ != nullptr; }
    // Between two frames: when a watched file changed, the scene is
    // compiled again and replaces the demo (or the last good version is
    // kept), computing nothing ahead; the stepper and the loaded state
    // follow the new graph. Empty when nothing changed.
    std::optional<ReloadOutcome> reloadIfChanged(const DisplaySettings& settings);

    // The sample window of the last sync at or before t, for the audio
    // target (without music nothing).
    void feedAudio(float t) { feed_.apply(audioTarget_, t); }
    SampleWindowFeed& feed() { return feed_; }
    FrameStepper& stepper() { return stepper_; }
    const std::optional<FrameState>& loadedState() const { return loadedState_; }
    // Puts back what loading left, for a warm-up from frame 0.
    void restoreLoadedState();
    // Steps grid frames [first, end) at fps with their sample windows (the
    // last one drawn); see lantern::warmUp for the budget and onFrame.
    WarmUpResult warmUp(int64_t first, int64_t end, double fps, double budgetSeconds = 0,
                        const std::function<bool(int64_t k)>& onFrame = {});

    // After a frame the viewer saw: keeps the state now and then, for seeks.
    void noteFrameDrawn(double t);
    const SeekSnapshots& snapshots() const { return snapshots_; }
    // Brings what remembers earlier frames to where playing from 0 leaves
    // it at `target`, from the nearest state before it: the frame drawn
    // last (at `lastDrawn`, -1: none), a state kept while playing, or the
    // one loading left. Grid frames at fps; budgetSeconds 0: no limit.
    WarmUpResult warmUpForSeek(double target, double lastDrawn, double fps, double budgetSeconds);

    FrameStats& frameStats() { return frameStats_; }
    const FrameStats& frameStats() const { return frameStats_; }
    const LoadTimes& loadTimes() const { return loadTimes_; }

  private:
    void followGraph();

    DemoWindow window_;
    std::unique_ptr<Demo> demo_;
    bool loaded_ = false; // something was loaded (or tried) since the last close
    ArrayOperator* audioTarget_ = nullptr;
    AudioStream stream_;
    bool haveMusic_ = false;
    SampleWindowFeed feed_;
    FrameStepper stepper_;
    std::optional<FrameState> loadedState_;
    SeekSnapshots snapshots_;
    FrameStats frameStats_;
    LoadTimes loadTimes_;
    std::string scenePath_;
    bool fromText_ = false;
    std::vector<uint8_t> lastGood_; // the scene text's last compile that loaded
    std::unique_ptr<SceneWatcher> watcher_;
};

} // namespace lantern
