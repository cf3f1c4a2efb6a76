#include "app/Driver.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "Operators/Array/ArrayOperator.h"
#include "Operators/Array/AudioWindow.h"
#include "app/AudioMailbox.h"
#include "app/DemoSession.h"
#include "app/Frame.h"
#include "app/GlReport.h"
#include "app/QualityChoice.h"
#include "app/SetupDialog.h"
#include "app/StopSignal.h"
#include "core/DemoContext.h"
#include "core/FrameBudget.h"
#include "core/KeyBind.h"
#include "platform/AudioStream.h"
#include "platform/GlStartup.h"
#include "platform/MessageBox.h"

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

// Peeks at the window's events while a frame draws: a quit, the close
// button or Escape waiting there stops the frame; the events stay queued
// for the frame loop, which ends on them.
bool viewerAskedToQuit() {
    SDL_PumpEvents();
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_KEYDOWN);
    for (int i = 0; i < n; ++i) {
        const SDL_Event& e = events[i];
        if (e.type == SDL_QUIT) return true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) return true;
    }
    return false;
}

double nowSeconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

class Player {
  public:
    Player(const PlayOptions& options, const PlayerHooks& hooks) : options_(options), hooks_(hooks) {}
    ~Player() {
        setFrameStopProbe(nullptr);
        session_.close();
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    int run();

  private:
    // SDL's video on a real display; false, with the reason said, without one.
    bool startDisplay();
    bool openSoundtrack();
    // A start time the demo reaches, or the reason shown.
    bool startBeforeTheEnd();
    // The scene file is there, or its absence shown.
    bool sceneExists();
    // The window with the demo's GL ready, or the reason shown.
    bool openWindow();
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
    DemoSession session_;
    AudioMailbox mailbox_;
    std::vector<float> syncScratch_; // audio thread only
    std::vector<float> window_samples_;
    // A reload whose first frame is still to be presented.
    struct ReloadShown {
        double start;   // when the change was noticed
        double buildMs; // compiling and building the graph
    };
    std::optional<ReloadShown> reloadShown_;
};

int Player::run() {
    // Before SDL starts, which would turn both signals into a quit event
    // that a slow frame only sees when it ends.
    installStopSignals(StopMode::AtFrameBoundary);
    if (!stopSignal()) clearFrameStop();
    if (!options_.headless && !startDisplay()) return 1;
    // The scene is looked for before anything is asked or opened: without
    // it there is nothing to set up or to hear.
    if (!sceneExists()) return 1;
    if (!processorSupported()) {
        showError(kProcessorMessage, "");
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
    if (!startBeforeTheEnd()) return 1;

    demoContext().setResolution(settings_.width, settings_.height);
    if (!openWindow()) return 1;

    try {
        if (!load()) return 1;
    } catch (const QuitDuringLoading&) {
        return 0;
    }
    if (options_.chooseQuality) chooseQualityLevel();
    // From here a signal, the close button or Escape stops a frame under
    // way from drawing more, so the loop ends within a moment.
    stopAtFrameBoundariesFromNow();
    setFrameStopProbe(&viewerAskedToQuit);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    session_.window().present(false);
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

bool Player::sceneExists() {
    std::error_code ec;
    std::filesystem::path path(options_.dataPath);
    if (std::filesystem::is_directory(path, ec)) path /= "data.bin";
    if (std::filesystem::exists(path, ec)) return true;
    showError(
        path.string() +
        ": no such file (lantern plays a data.bin, a folder holding one, or scene text: lantern play FILE)");
    return false;
}

bool Player::startBeforeTheEnd() {
    const double start = options_.startSeconds;
    if (start <= 0) return true;
    const double music =
        session_.hasMusic() ? AudioStream::bytes2Seconds(session_.stream().lengthBytes()) : 0;
    const bool musicFirst = session_.hasMusic() && music < double(kEndSeconds);
    // The music stops at its end, the clock runs past the end time at once.
    if (start < (musicFirst ? music : double(kEndSeconds))) return true;
    char text[160];
    std::snprintf(text, sizeof text, "%s %g s lies past the demo's end at %.2f s (%s)",
                  options_.warmUpStart ? "--seek" : "--start", start,
                  musicFirst ? music : double(kEndSeconds),
                  musicFirst ? "the end of the music" : "the player's end time");
    showError(text);
    return false;
}

bool Player::openWindow() {
    std::string error;
    if (!session_.openWindow(settings_, options_.window, options_.headless, error)) {
        // The GL check's own two messages keep their words; ours carry the
        // hint in the box too.
        if (error == kVertexTextureMessage || error.starts_with(missingEntryPointsMessage({})))
            showError(error, kGlReportHint);
        else
            showError(error + "\n" + kGlReportHint);
        return false;
    }
    // prepareDemoGl refuses a context without vertex texture units.
    settings_.vertexTextures = true;
    DemoWindow& window = session_.window();
    window.onCharacterKey = [](const CharacterKeyEvent& e) {
        keyBindKeyEvent(e.character, e.press, e.autoRepeat, nowSeconds());
    };
    window.onPumped = [] { keyBindTick(nowSeconds()); };
    return true;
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
    std::string error;
    if (!session_.openSoundtrack(path, error)) {
        showError(path + ": cannot play the soundtrack: " + error);
        return false;
    }
    return true;
}

bool Player::load() {
    DemoSession::Loading loading;
    loading.settings = settings_;
    DemoWindow& window = session_.window();
    loading.beforeProgressFrame = [&window] {
        window.pumpMessages();
        if (window.quitRequested()) throw QuitDuringLoading{};
    };
    loading.afterProgressFrame = [&window] { window.present(false); };
    std::string error;
    if (!session_.load(options_.dataPath, loading, error) ||
        (options_.watch && !session_.watch(options_.watchByPolling, error))) {
        showError(error);
        return false;
    }
    return true;
}

void Player::reloadIfChanged() {
    const double start = nowSeconds();
    std::optional<ReloadOutcome> outcome = session_.reloadIfChanged(settings_);
    if (!outcome) return;
    if (outcome->reloaded) {
        reloadShown_ = ReloadShown{start, outcome->milliseconds};
    } else {
        std::fprintf(stderr, "lantern: not reloaded, the previous version plays on: %s\n",
                     outcome->message.c_str());
    }
    // The new graph's first window comes with the next sync.
    ArrayOperator* target = session_.audioTarget();
    mailbox_.setFrames(target ? target->getCount() : -1);
    beginFrameLoop();
    if (hooks_.onReload) hooks_.onReload(outcome->reloaded, outcome->message);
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
    if (n < 0) return;
    // An empty target still takes every window: its dependents recompute.
    self->syncScratch_.resize(size_t(n) * 2);
    uint32_t bytes =
        n == 0 ? 0 : self->session_.stream().copyFrames(position, self->syncScratch_.data(), uint32_t(n));
    // Near the end fewer frames exist: the receiver keeps its last window.
    if (bytes / AudioStream::kBytesPerFrame < uint32_t(n)) return;
    self->mailbox_.post(position, self->syncScratch_);
}

void Player::applyAudioWindow() {
    ArrayOperator* target = session_.audioTarget();
    if (!target) return;
    uint64_t position = 0;
    if (mailbox_.take(window_samples_, position) && receiveAudioWindow(*target, window_samples_)) {
        session_.feed().noteDelivered(position);
        if (hooks_.onAudioWindow) hooks_.onAudioWindow(*target, position);
    }
    mailbox_.setFrames(target->getCount());
}

void Player::warmUpTo(double target, double lastDrawn, double budgetSeconds) {
    const WarmUpResult w = session_.warmUpForSeek(target, lastDrawn, kWarmUpFps, budgetSeconds);
    if (!w.complete)
        std::fprintf(stderr,
                     "lantern: seek to %.2f s: stopped warming up after %.1f s; what follows the music "
                     "(Pid, ArrayFIFO, spectrum) starts from there\n",
                     target, w.seconds);
    else if (options_.stats && w.frames > 0)
        std::printf("lantern: seek to %.2f s: %lld frames warmed up in %.3f s\n", target, (long long)w.frames,
                    w.seconds);
}

void Player::chooseQualityLevel() {
    Demo* demo = session_.demo();
    if (!demo || !setDemoQuality(*demo, settings_.quality)) return; // nothing binds the quality
    int hz = 60;
    SDL_DisplayMode mode;
    if (!options_.headless && SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    QualityTrialHooks hooks;
    hooks.setLevel = [demo](int level) { setDemoQuality(*demo, level); };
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
    const bool haveMusic = session_.hasMusic();
    AudioStream& stream = session_.stream();
    DemoWindow& window = session_.window();
    if (options_.warmUpStart && options_.startSeconds > 0) {
        beginFrameLoop();
        warmUpTo(options_.startSeconds, -1, 0);
    }
    if (haveMusic) {
        stream.setPosition(AudioStream::seconds2Bytes(0.0));
        if (options_.startSeconds > 0) stream.setPosition(AudioStream::seconds2Bytes(options_.startSeconds));
        for (uint64_t position : sampleSyncPositions(stream.lengthBytes()))
            stream.setSync(position, &Player::onSampleSync, this);
    }
    if (ArrayOperator* target = session_.audioTarget()) mailbox_.setFrames(target->getCount());

    beginFrameLoop();
    // The first frame is drawn (not shown) before the music starts: on a
    // cold shader cache what it compiles on first use would otherwise eat
    // the music's first moments.
    drawFrame(float(options_.startSeconds));
    glFinish();
    if (haveMusic) {
        if (!stream.play()) {
            showError("cannot play the soundtrack: " + stream.error);
            return 1;
        }
        if (!stream.silentReason().empty())
            std::fprintf(stderr, "lantern: no audio device (%s): playing silently with the clock running\n",
                         stream.silentReason().c_str());
        // The stream reports activity as soon as it plays; the wait is
        // bounded so a broken device cannot hang the player.
        double giveUp = nowSeconds() + 5.0;
        while (!stream.isActive() && nowSeconds() < giveUp)
            SDL_Delay(1);
    }
    const double start = nowSeconds();
    // Without music the performance counter is the clock and seeks move it.
    double clockOffset = haveMusic ? 0.0 : options_.startSeconds;

    double frameStart = nowSeconds();
    double lastDrawn = -1; // no frame drawn yet
    while (!haveMusic || stream.isActive()) {
        window.pumpMessages();
        if (window.quitRequested() || stopSignal()) break;
        reloadIfChanged();
        applyAudioWindow();

        double clock = nowSeconds() - start;
        FrameTime f;
        if (haveMusic) {
            f = frameTime(AudioStream::bytes2Seconds(stream.positionBytes()), window.takeSeekSeconds(),
                          clock);
            if (f.seek) {
                // The music moves once the state is there (where the music
                // goes: a seek before 0 shows the clock's time for a frame);
                // a window posted before it moved is dropped. Past the end
                // of the music the seek fails: this frame shows the time
                // asked for and the music plays on where it was.
                const bool withinMusic = f.seekBytes <= stream.lengthBytes();
                if (!f.end && withinMusic)
                    warmUpTo(AudioStream::bytes2Seconds(f.seekBytes), lastDrawn, kSeekKeyBudgetSeconds);
                if (withinMusic && stream.setPosition(f.seekBytes)) {
                    uint64_t stale = 0;
                    mailbox_.take(window_samples_, stale);
                }
            }
        } else {
            int32_t seek = window.takeSeekSeconds();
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
        session_.noteFrameDrawn(f.t);
        window.present();
        reportReloadShown();
        // From one frame's start to the next: drawing, presenting and the
        // pacing wait, as the viewer sees it.
        const double now = nowSeconds();
        session_.frameStats().add(now - frameStart);
        frameStart = now;
        if (hooks_.onFrame && !hooks_.onFrame(f.t)) break;
    }
    if (haveMusic) stream.stop();
    if (options_.stats) {
        std::printf("lantern: quality %d (%s)\n", settings_.quality, qualityName(settings_.quality));
        std::fputs(formatStats(session_.frameStats(), session_.loadTimes()).c_str(), stdout);
    }
    if (stopSignal()) {
        std::fprintf(stderr, "lantern: play stopped by %s\n", stopSignalName(stopSignal()));
        return stopExitStatus(stopSignal());
    }
    return 0;
}

} // namespace

int runPlayer(const PlayOptions& options, const PlayerHooks& hooks) {
    Player player(options, hooks);
    return player.run();
}

} // namespace lantern
