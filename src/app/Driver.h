#pragma once
// The player: start-up in a fixed order (processor check, setup dialog,
// window, GL entry points and capabilities, loading with progress frames,
// soundtrack and its sample syncs), then the frame loop in step with the
// music until it stops or 231 seconds have passed.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/DisplaySettings.h"
#include "platform/GlStartup.h" // the start-up messages the player shows
#include "platform/Window.h"

namespace lantern {

class ArrayOperator;

extern const char* const kSoundtrackName; // "tamblor_-_quisset.mp3"
constexpr float kEndSeconds = 231.0f;
// The frame grid a seek steps on, and the wall time a seek key may spend
// stepping before it gives up (and says so).
constexpr double kWarmUpFps = 60;
constexpr double kSeekKeyBudgetSeconds = 3.0;

// The display settings before any choice: the setup dialog's defaults.
DisplaySettings defaultDisplaySettings();

struct PlayOptions {
    std::string dataPath = "data.bin"; // a data.bin, a folder holding one, or scene text
    std::string musicPath;             // empty: the soundtrack beside the data file
    bool noMusic = false;              // run on the performance counter alone
    bool showDialog = true;
    DisplaySettings settings = defaultDisplaySettings(); // used without the dialog
    double startSeconds = 0;
    // Steps the frames before startSeconds without drawing them first
    // (--seek), so that what follows the music (Pid, ArrayFIFO, spectrum)
    // is where playing from 0 leaves it; --start jumps without that.
    bool warmUpStart = false;
    WindowConfig window;
    // Draws on SDL's offscreen driver and needs no display (nor shows the
    // dialog): the player's whole run where no screen exists, for tests and
    // tools that watch it through PlayerHooks.
    bool headless = false;
    // Prints the frame-time figures and the loading phases at the end.
    bool stats = false;
    // Measures the first frames at each quality level after loading and
    // plays at the highest that holds the display's frame rate.
    bool chooseQuality = false;
    // Scene text only: reload the scene when its text or a file it names
    // changes, keeping the music and the demo time; a text that does not
    // compile leaves the running version playing.
    bool watch = false;
    bool watchByPolling = false; // compare file times instead of inotify (tests)
    bool verbose = false;        // SDL's own log lines on stderr too
};

// Lets tests and tools watch a running player.
struct PlayerHooks {
    // After each drawn and presented frame; returning false ends the loop.
    std::function<bool(float t)> onFrame;
    // After a sample window reached the audio target (main thread).
    std::function<void(ArrayOperator& target, uint64_t position)> onAudioWindow;
    // After a watched scene was reloaded (true) or failed to compile or
    // load (false, with the message printed).
    std::function<void(bool reloaded, const std::string& message)> onReload;
};

// Runs the player; returns the exit status (0 also when the viewer quits
// or chooses "exit"; 1 for every fatal problem, reported on stderr and,
// when enabled, in a message box).
int runPlayer(const PlayOptions& options, const PlayerHooks& hooks = {});

// One frame's time from the music: the position in seconds as a float;
// a pending seek of whole seconds moves it (and asks for the stream to
// follow); a time of 0 or below falls back to the performance-counter
// clock, which keeps the demo running while the music reports nothing.
struct FrameTime {
    float t;
    bool seek; // the stream must move to seekBytes
    uint64_t seekBytes;
    bool end; // past the end time: leave the loop
};
FrameTime frameTime(double positionSeconds, int32_t seekSeconds, double clockSeconds);

extern const char* const kProcessorMessage;

// SSE and SSE2 on x86; other processors pass.
bool processorSupported();

} // namespace lantern
