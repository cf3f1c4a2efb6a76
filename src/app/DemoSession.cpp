#include "app/DemoSession.h"

#include <chrono>
#include <cmath>
#include <filesystem>

#include "Operators/Array/ArrayOperator.h"
#include "Operators/Text/TextFromFile.h"
#include "app/Frame.h"
#include "app/GlReport.h"
#include "app/SceneInput.h"
#include "core/DemoContext.h"
#include "loader/ProcessState.h"
#include "platform/GlStartup.h"

namespace lantern {

namespace {

// The loading screen is drawn at most 30 times a second: drawing one per
// loading step would cost more than the steps.
constexpr double kLoadingFrameInterval = 1.0 / 30;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

void releaseDemo(std::unique_ptr<Demo>& demo, bool keepTextFolder) {
    // The operators delete their GL objects, then the pooled targets and
    // the rest of the process-wide state go: the timeline, the camera store
    // and the target pool are one demo's at a time.
    demo.reset();
    const std::filesystem::path textFolder = textBaseDirectory(); // the reset forgets it
    resetProcessState();
    if (keepTextFolder) setTextBaseDirectory(textFolder);
}

void DemoSession::close() {
    // The audio thread's syncs stop before anything they feed goes.
    stream_.free();
    haveMusic_ = false;
    feed_.open(nullptr);
    watcher_.reset();
    snapshots_.clear(); // they point into the demo
    if (loaded_ || window_.isOpen()) releaseDemo(demo_);
    loaded_ = false;
    audioTarget_ = nullptr;
    stepper_.forget();
    loadedState_.reset();
    window_.destroy();
    frameStats_ = FrameStats();
    loadTimes_ = LoadTimes();
    scenePath_.clear();
    fromText_ = false;
    lastGood_.clear();
}

bool DemoSession::openSoundtrack(const std::string& path, std::string& error) {
    if (!stream_.openFile(path)) {
        error = stream_.error;
        return false;
    }
    haveMusic_ = true;
    feed_.open(&stream_);
    return true;
}

bool DemoSession::openWindow(const DisplaySettings& settings, const WindowConfig& config, bool headless,
                             std::string& error) {
    bool ready;
    if (headless) {
        ready = openHeadlessGl(window_, settings, config, error);
    } else if (!window_.create(settings, config)) {
        error = "cannot open the window: " + window_.error;
        ready = false;
    } else {
        ready = prepareDemoGl(error);
    }
    if (ready) return true;
    window_.destroy();
    return false;
}

bool DemoSession::load(const std::string& path, const Loading& loading, std::string& error) {
    loaded_ = true;
    scenePath_ = path;
    SceneInput input;
    try {
        // Scene text is compiled in memory, and text files it names are
        // read beside it.
        const double start = steadySeconds();
        input = readSceneInput(path);
        loadTimes_.read = steadySeconds() - start;
    } catch (const std::exception& e) {
        error = describeError(path, e);
        return false;
    }
    return load(std::move(input), loading, error);
}

bool DemoSession::load(SceneInput input, const Loading& loading, std::string& error) {
    loaded_ = true;
    scenePath_ = input.path;
    fromText_ = input.fromText;
    LoadOptions load;
    load.settings = loading.settings;
    load.phases = &loadTimes_.phases;
    load.precompute = loading.precompute;
    if (window_.isOpen()) {
        // The loading screen is drawn as the player draws it, also into a
        // hidden window, so the load time is the one a viewer waits.
        load.progressInterval = kLoadingFrameInterval;
        load.progress = [&loading](float p, Operator* loadingRoot) {
            if (loading.beforeProgressFrame) loading.beforeProgressFrame();
            drawProgressFrame(p, loadingRoot, demoContext().width(), demoContext().height());
            if (loading.afterProgressFrame) loading.afterProgressFrame();
        };
    }
    try {
        demo_ = loadDemo(input.compressed, load);
    } catch (const std::exception& e) {
        error = describeError(scenePath_, e);
        return false;
    }
    if (fromText_) lastGood_ = std::move(input.compressed);
    followGraph();
    return true;
}

void DemoSession::followGraph() {
    audioTarget_ = demo_ ? dynamic_cast<ArrayOperator*>(demo_->audioTarget) : nullptr;
    stepper_.forget();
    snapshots_.clear();
    loadedState_.reset();
    if (demo_) loadedState_ = FrameState::capture(*demo_, audioTarget_, -1);
}

bool DemoSession::watch(bool polling, std::string& error) {
    if (!demo_ || !fromText_) {
        error = scenePath_ + ": --watch needs scene text (.yaml, .yml or .json), not a data.bin";
        return false;
    }
    watcher_ = std::make_unique<SceneWatcher>(scenePath_, polling);
    return true;
}

std::optional<ReloadOutcome> DemoSession::reloadIfChanged(const DisplaySettings& settings) {
    if (!watcher_ || !watcher_->changed()) return std::nullopt;
    LoadOptions load;
    load.settings = settings;
    // No precompute: the next frame computes what it draws, and the rest of
    // the demo computes when it is first shown. Computing every root first
    // would hold the change back by seconds on a large scene.
    load.precompute = false;
    ReloadOutcome outcome = reloadDemo(scenePath_, demo_, load, lastGood_);
    // The new graph has its own audio target (the old one is gone).
    followGraph();
    return outcome;
}

void DemoSession::restoreLoadedState() {
    if (!loadedState_) return;
    loadedState_->restore();
    feed_.setAppliedSync(loadedState_->appliedSync());
}

void DemoSession::noteFrameDrawn(double t) {
    if (demo_) snapshots_.noteFrame(t, *demo_, audioTarget_, feed_.appliedSync());
}

WarmUpResult DemoSession::warmUpForSeek(double target, double lastDrawn, double fps, double budgetSeconds) {
    WarmUpResult none;
    none.complete = true;
    if (!demo_ || !loadedState_) return none;
    const int64_t end = gridFramesBefore(target, fps);
    // The nearest state before the target: the frame drawn last (when the
    // seek goes forward), a state kept while playing, or what loading left.
    const SeekSnapshots::Snapshot* kept = snapshots_.before(target);
    const bool fromLastDrawn = lastDrawn >= 0 && lastDrawn < target && (!kept || kept->time <= lastDrawn);
    int64_t first = 0;
    if (fromLastDrawn) {
        first = int64_t(std::floor(lastDrawn * fps)) + 1;
    } else if (kept) {
        kept->state.restore();
        feed_.setAppliedSync(kept->state.appliedSync());
        first = int64_t(std::floor(kept->time * fps)) + 1;
    } else {
        restoreLoadedState();
    }
    if (first >= end) return none;
    return warmUp(first, end, fps, budgetSeconds);
}

WarmUpResult DemoSession::warmUp(int64_t first, int64_t end, double fps, double budgetSeconds,
                                 const std::function<bool(int64_t k)>& onFrame) {
    return lantern::warmUp(
        stepper_, first, end, fps, [this](float t) { feedAudio(t); }, budgetSeconds, onFrame);
}

} // namespace lantern
