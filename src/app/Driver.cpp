#include "app/Driver.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "Operators/Array/ArrayOperator.h"
#include "Operators/Array/AudioWindow.h"
#include "Operators/Render/FboTarget.h"
#include "app/AudioMailbox.h"
#include "app/Frame.h"
#include "app/FrameStats.h"
#include "app/FrameWarmUp.h"
#include "app/GlReport.h"
#include "app/GlStartup.h"
#include "app/QualityChoice.h"
#include "app/SceneInput.h"
#include "app/SceneWatcher.h"
#include "app/SetupDialog.h"
#include "core/DemoContext.h"
#include "core/KeyBind.h"
#include "platform/AudioStream.h"
#include "platform/MessageBox.h"
#include "scenefile/ProcessState.h"
#include "scenefile/SceneLoader.h"

namespace lantern {

const char* const kSoundtrackName = "tamblor_-_quisset.mp3";
const char* const kProcessorMessage = "Sorry, sse/sse2 is required to run this demo.";

DisplaySettings defaultDisplaySettings() {
    DisplaySettings s;
    s.samples = 2;
    s.width = 1024;
    s.height = 768;
    s.quality = 2;
    s.fullScreen = true;
    s.aspectRatio = 4.0f / 3.0f;
    s.msLinear = true;
    s.vertexTextures = true;
    return s;
}

bool processorSupported() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse") && __builtin_cpu_supports("sse2");
#else
    return true;
#endif
}

FrameTime frameTime(double positionSeconds, int32_t seekSeconds, double clockSeconds) {
    FrameTime f{static_cast<float>(positionSeconds), false, 0, false};
    if (seekSeconds != 0) {
        f.t = static_cast<float>(seekSeconds + double(f.t));
        f.seek = true;
        f.seekBytes = AudioStream::seconds2Bytes(f.t);
    }
    if (f.t <= 0) f.t = static_cast<float>(clockSeconds);
    f.end = f.t > kEndSeconds;
    return f;
}

namespace {

// Thrown from a progress frame when the viewer quits during loading; the
// loader keeps nothing half-built.
struct QuitDuringLoading {};

double nowSeconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

class Player {
  public:
    Player(const PlayOptions& options, const PlayerHooks& hooks) : options_(options), hooks_(hooks) {}
    ~Player() {
        stream_.free();
        // Operators delete their GL objects, then the pooled targets and
        // the rest of the process-wide state go, all while the context
        // still exists.
        demo_.reset();
        resetProcessState();
        window_.destroy();
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    int run();

  private:
    // SDL's video on a real display; false, with the reason said, without one.
    bool startDisplay();
    bool openSoundtrack();
    // The window with the demo's GL ready, or the reason shown.
    bool openWindow();
    bool openDisplayWindow(std::string& error);
    bool load();
    // Draws the first frames at each quality level and keeps the highest
    // that holds the display's frame rate.
    void chooseQualityLevel();
    int frameLoop();
    void applyAudioWindow();
    // Brings what remembers earlier frames to where playing from 0 leaves
    // it at `target`: forward from the frame drawn last (at `lastDrawn`),
    // backward (or before the first frame, lastDrawn < 0) from the state
    // after loading. Grid frames at kWarmUpFps; budgetSeconds 0: no limit.
    void warmUpTo(double target, double lastDrawn, double budgetSeconds);
    // Between two frames: reloads a watched scene that changed.
    void reloadIfChanged();
    void reportReloadShown();
    static void onSampleSync(uint64_t position, void* user);

    const PlayOptions& options_;
    const PlayerHooks& hooks_;
    DisplaySettings settings_;
    bool videoStarted_ = false;
    DemoWindow window_;
    std::unique_ptr<Demo> demo_;
    ArrayOperator* audioTarget_ = nullptr;
    AudioStream stream_;
    bool haveMusic_ = false;
    AudioMailbox mailbox_;
    std::vector<float> syncScratch_; // audio thread only
    std::vector<float> window_samples_;
    FrameStats frameStats_;
    LoadTimes loadTimes_;
    SampleWindowFeed feed_;
    FrameStepper stepper_;
    std::optional<FrameState> loadedState_; // as loading left the demo
    std::unique_ptr<SceneWatcher> watcher_;
    std::string scenePath_;
    std::vector<uint8_t> lastGoodScene_;
    // A reload whose first frame is still to be presented.
    struct ReloadShown {
        double start;   // when the change was noticed
        double buildMs; // compiling and building the graph
    };
    std::optional<ReloadShown> reloadShown_;
};

int Player::run() {
    if (!options_.headless && !startDisplay()) return 1;
    if (!processorSupported()) {
        showError(kProcessorMessage);
        return 1;
    }
    settings_ = options_.settings;
    // Without a display there is nobody to answer the dialog.
    if (options_.showDialog && !options_.headless) {
        std::string error;
        if (!runSetupDialog(settings_, error)) {
            if (error.empty()) return 0; // "exit"
            showError("cannot show the setup dialog: " + error);
            return 1;
        }
    }
    // The soundtrack is decoded before anything slow happens, so a missing
    // file is reported at once rather than after loading.
    if (!openSoundtrack()) return 1;

    demoContext().setResolution(settings_.width, settings_.height);
    if (!openWindow()) return 1;

    try {
        if (!load()) return 1;
    } catch (const QuitDuringLoading&) {
        return 0;
    }
    if (options_.chooseQuality) chooseQualityLevel();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    window_.present(false);
    return frameLoop();
}

bool Player::startDisplay() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        showError(std::string("cannot start the video system: ") + SDL_GetError());
        return false;
    }
    videoStarted_ = true;
    if (haveRealDisplay()) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    std::fprintf(stderr,
                 "lantern: no display (SDL video driver '%s'): play needs a window; "
                 "'lantern render' draws a demo without one\n",
                 driver ? driver : "none");
    return false;
}

bool Player::openWindow() {
    std::string error;
    const bool ready = options_.headless ? openHeadlessGl(window_, settings_, options_.window, error)
                                         : openDisplayWindow(error);
    if (!ready) {
        showError(error + (error.ends_with('\n') ? "" : "\n") + kGlReportHint);
        window_.destroy();
        return false;
    }
    // prepareDemoGl refuses a context without vertex texture units.
    settings_.vertexTextures = true;
    window_.onCharacterKey = [](const CharacterKeyEvent& e) {
        keyBindKeyEvent(e.character, e.press, e.autoRepeat, nowSeconds());
    };
    window_.onPumped = [] { keyBindTick(nowSeconds()); };
    return true;
}

bool Player::openDisplayWindow(std::string& error) {
    if (!window_.create(settings_, options_.window)) {
        error = "cannot open the window: " + window_.error;
        return false;
    }
    return prepareDemoGl(error);
}

bool Player::openSoundtrack() {
    if (options_.noMusic) return true;
    std::string path = options_.musicPath;
    if (path.empty()) {
        std::filesystem::path data(options_.dataPath);
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::is_directory(data, ec) ? data : data.parent_path();
        path = (folder / kSoundtrackName).string();
    }
    if (!stream_.openFile(path)) {
        showError(path + ": cannot play the soundtrack: " + stream_.error);
        return false;
    }
    haveMusic_ = true;
    return true;
}

bool Player::load() {
    LoadOptions load;
    load.settings = settings_;
    load.phases = &loadTimes_.phases;
    // The loading screen at 30 frames a second: each frame is presented,
    // and drawing one per loading step would cost more than the steps.
    load.progressInterval = 1.0 / 30;
    load.progress = [this](float p, Operator* loadingRoot) {
        window_.pumpMessages();
        if (window_.quitRequested()) throw QuitDuringLoading{};
        drawProgressFrame(p, loadingRoot, demoContext().width(), demoContext().height());
        window_.present(false);
    };
    std::string path = options_.dataPath;
    try {
        // Scene text is compiled in memory, and text files it names are
        // read beside it, as `render` and `eval` read them.
        const double start = nowSeconds();
        SceneInput input = readSceneInput(path);
        loadTimes_.read = nowSeconds() - start;
        path = input.path;
        demo_ = loadDemo(input.compressed, load);
        if (options_.watch) {
            if (!input.fromText) {
                showError(path + ": --watch needs scene text (.yaml, .yml or .json), not a data.bin");
                window_.destroy();
                return false;
            }
            scenePath_ = path;
            lastGoodScene_ = std::move(input.compressed);
            watcher_ = std::make_unique<SceneWatcher>(path, options_.watchByPolling);
        }
    } catch (const std::exception& e) {
        showError(describeError(path, e));
        window_.destroy();
        return false;
    }
    audioTarget_ = dynamic_cast<ArrayOperator*>(demo_->audioTarget);
    loadedState_ = FrameState::capture(*demo_, audioTarget_, -1);
    return true;
}

void Player::reloadIfChanged() {
    if (!watcher_ || !watcher_->changed()) return;
    LoadOptions load;
    load.settings = settings_;
    // No precompute: the next frame computes what it draws, and the rest of
    // the demo computes when it is first shown. Computing every root first
    // would hold the change back by seconds on a large scene.
    load.precompute = false;
    const double start = nowSeconds();
    ReloadOutcome outcome = reloadDemo(scenePath_, demo_, load, lastGoodScene_);
    if (outcome.reloaded) {
        reloadShown_ = ReloadShown{start, outcome.milliseconds};
    } else {
        std::fprintf(stderr, "lantern: not reloaded, the previous version plays on: %s\n",
                     outcome.message.c_str());
    }
    // The new graph has its own audio target (and the old one is gone); its
    // first window comes with the next sync.
    audioTarget_ = demo_ ? dynamic_cast<ArrayOperator*>(demo_->audioTarget) : nullptr;
    mailbox_.setFrames(audioTarget_ ? audioTarget_->getCount() : 0);
    stepper_.forget();
    loadedState_.reset();
    if (demo_) loadedState_ = FrameState::capture(*demo_, audioTarget_, -1);
    beginFrameLoop();
    if (hooks_.onReload) hooks_.onReload(outcome.reloaded, outcome.message);
}

// The time a maker waits: from the change noticed to the first frame of the
// new graph on screen.
void Player::reportReloadShown() {
    if (!reloadShown_) return;
    const double total = (nowSeconds() - reloadShown_->start) * 1000.0;
    std::printf("lantern: reloaded in %.0f ms (compiled and built in %.0f ms, then its first frame)\n", total,
                reloadShown_->buildMs);
    std::fflush(stdout);
    reloadShown_.reset();
}

void Player::onSampleSync(uint64_t position, void* user) {
    auto* self = static_cast<Player*>(user);
    int32_t n = self->mailbox_.frames();
    if (n <= 0) return;
    self->syncScratch_.resize(size_t(n) * 2);
    uint32_t bytes = self->stream_.copyFrames(position, self->syncScratch_.data(), uint32_t(n));
    // Near the end fewer frames exist: the receiver keeps its last window.
    if (bytes / AudioStream::kBytesPerFrame < uint32_t(n)) return;
    self->mailbox_.post(position, self->syncScratch_);
}

void Player::applyAudioWindow() {
    if (!audioTarget_) return;
    uint64_t position = 0;
    if (mailbox_.take(window_samples_, position) && receiveAudioWindow(*audioTarget_, window_samples_)) {
        feed_.noteDelivered(position);
        if (hooks_.onAudioWindow) hooks_.onAudioWindow(*audioTarget_, position);
    }
    mailbox_.setFrames(audioTarget_->getCount());
}

void Player::warmUpTo(double target, double lastDrawn, double budgetSeconds) {
    if (!demo_ || !loadedState_) return;
    const int64_t end = gridFramesBefore(target, kWarmUpFps);
    int64_t first = 0;
    if (lastDrawn >= 0 && lastDrawn < target) {
        // The grid frame after the one drawn last.
        first = int64_t(std::floor(lastDrawn * kWarmUpFps)) + 1;
    } else {
        loadedState_->restore();
        feed_.setAppliedSync(loadedState_->appliedSync());
    }
    if (first >= end) return;
    const WarmUpResult w = warmUp(
        stepper_, first, end, kWarmUpFps, [this](float t) { feed_.apply(audioTarget_, t); }, budgetSeconds);
    if (!w.complete)
        std::fprintf(stderr,
                     "lantern: seek to %.2f s: stopped warming up after %.1f s at %.2f s of demo; what "
                     "follows the music (Pid, ArrayFIFO, spectrum) starts from there\n",
                     target, w.seconds, double(first + w.frames) / kWarmUpFps);
    else if (options_.stats)
        std::printf("lantern: seek to %.2f s: %lld frames warmed up in %.3f s\n", target, (long long)w.frames,
                    w.seconds);
}

void Player::chooseQualityLevel() {
    if (!demo_ || !setDemoQuality(*demo_, settings_.quality)) return; // nothing binds the quality
    int hz = 60;
    SDL_DisplayMode mode;
    if (!options_.headless && SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    QualityTrialHooks hooks;
    hooks.setLevel = [this](int level) { setDemoQuality(*demo_, level); };
    hooks.drawFrameAt = [](float t) {
        drawFrame(t);
        glFinish();
    };
    hooks.clock = nowSeconds;
    const QualityChoice choice = chooseQuality(1.0 / hz, hooks);
    settings_.quality = choice.level;
    std::fputs(describeQualityChoice(choice, hz).c_str(), stderr);
}

int Player::frameLoop() {
    feed_.open(haveMusic_ ? &stream_ : nullptr);
    if (options_.warmUpStart && options_.startSeconds > 0) {
        beginFrameLoop();
        warmUpTo(options_.startSeconds, -1, 0);
    }
    if (haveMusic_) {
        stream_.setPosition(AudioStream::seconds2Bytes(0.0));
        if (options_.startSeconds > 0) stream_.setPosition(AudioStream::seconds2Bytes(options_.startSeconds));
        for (uint64_t position : sampleSyncPositions(stream_.lengthBytes()))
            stream_.setSync(position, &Player::onSampleSync, this);
    }
    if (audioTarget_) mailbox_.setFrames(audioTarget_->getCount());

    beginFrameLoop();
    // The first frame is drawn (not shown) before the music starts: on a
    // cold shader cache what it compiles on first use would otherwise eat
    // the music's first moments.
    drawFrame(float(options_.startSeconds));
    glFinish();
    if (haveMusic_) {
        if (!stream_.play()) {
            showError("cannot play the soundtrack: " + stream_.error);
            return 1;
        }
        if (!stream_.silentReason().empty())
            std::fprintf(stderr, "lantern: no audio device (%s): playing silently with the clock running\n",
                         stream_.silentReason().c_str());
        // The stream reports activity as soon as it plays; the wait is
        // bounded so a broken device cannot hang the player.
        double giveUp = nowSeconds() + 5.0;
        while (!stream_.isActive() && nowSeconds() < giveUp)
            SDL_Delay(1);
    }
    const double start = nowSeconds();
    // Without music the performance counter is the clock and seeks move it.
    double clockOffset = haveMusic_ ? 0.0 : options_.startSeconds;

    double frameStart = nowSeconds();
    double lastDrawn = -1; // no frame drawn yet
    while (!haveMusic_ || stream_.isActive()) {
        window_.pumpMessages();
        if (window_.quitRequested()) break;
        reloadIfChanged();
        applyAudioWindow();

        double clock = nowSeconds() - start;
        FrameTime f;
        if (haveMusic_) {
            f = frameTime(AudioStream::bytes2Seconds(stream_.positionBytes()), window_.takeSeekSeconds(),
                          clock);
            if (f.seek) {
                // The music moves once the state is there (where the music
                // goes: a seek before 0 shows the clock's time for a frame);
                // a window posted before it moved is dropped.
                if (!f.end)
                    warmUpTo(AudioStream::bytes2Seconds(f.seekBytes), lastDrawn, kSeekKeyBudgetSeconds);
                stream_.setPosition(f.seekBytes);
                uint64_t stale = 0;
                mailbox_.take(window_samples_, stale);
            }
        } else {
            int32_t seek = window_.takeSeekSeconds();
            if (seek != 0) {
                clockOffset = std::max(clockOffset + seek, -clock);
                // The clock stands still while the frames are stepped.
                const double before = nowSeconds();
                warmUpTo(clock + clockOffset, lastDrawn, kSeekKeyBudgetSeconds);
                clockOffset -= nowSeconds() - before;
                clock = nowSeconds() - start;
            }
            f = frameTime(0.0, 0, clock + clockOffset);
        }
        if (f.end) break;
        drawFrame(f.t);
        lastDrawn = f.t;
        window_.present();
        reportReloadShown();
        // From one frame's start to the next: drawing, presenting and the
        // pacing wait, as the viewer sees it.
        const double now = nowSeconds();
        frameStats_.add(now - frameStart);
        frameStart = now;
        if (hooks_.onFrame && !hooks_.onFrame(f.t)) break;
    }
    if (haveMusic_) stream_.stop();
    if (options_.stats) {
        std::printf("lantern: quality %d (%s)\n", settings_.quality, qualityName(settings_.quality));
        std::fputs(formatStats(frameStats_, loadTimes_).c_str(), stdout);
    }
    return 0;
}

} // namespace

int runPlayer(const PlayOptions& options, const PlayerHooks& hooks) {
    Player player(options, hooks);
    return player.run();
}

} // namespace lantern
