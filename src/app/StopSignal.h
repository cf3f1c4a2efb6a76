#pragma once
// SIGINT and SIGTERM for the commands that run without a window. SDL turns
// both into a quit event when it starts and finds the default handlers, and
// commands without an event loop never see that event, so Ctrl-C and
// `timeout` would do nothing. Installing these first keeps SDL's hands off.

namespace lantern {

enum class StopMode {
    // The signal is noted; a loop asks stopSignal() at each frame boundary
    // and finishes what it wrote (render).
    AtFrameBoundary,
    // The process ends at once with 128 + the signal number (eval, which has
    // nothing half-written to finish).
    ExitAtOnce,
};

void installStopSignals(StopMode mode);
// In AtFrameBoundary mode a signal ends the process at once until this is
// called (the load before it has nothing half-written, and may be slow);
// after it the first signal is noted and stops the frame under way from
// drawing more, and a second one ends the process at once.
void stopAtFrameBoundariesFromNow();
// The signal number that asked to stop, or 0.
int stopSignal();
// The exit status for a stop by that signal: 130 for SIGINT, 143 for SIGTERM.
int stopExitStatus(int signal);
// "SIGINT", "SIGTERM" or "signal N".
const char* stopSignalName(int signal);

} // namespace lantern
