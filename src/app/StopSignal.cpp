#include "app/StopSignal.h"

#include <unistd.h>

#include <csignal>

#include "core/FrameBudget.h"

namespace lantern {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
volatile std::sig_atomic_t gAtBoundaries = 0;

// Before the loop draws (a load, which has nothing half-written) and on a
// second signal the process ends at once; otherwise the signal is noted
// and the frame under way stops drawing, so the loop sees it soon.
void noteSignal(int signal) {
    if (gStopSignal != 0 || gAtBoundaries == 0) _exit(stopExitStatus(gStopSignal ? gStopSignal : signal));
    gStopSignal = signal;
    requestFrameStop();
}

void exitAtOnce(int signal) {
    _exit(stopExitStatus(signal));
}

} // namespace

void installStopSignals(StopMode mode) {
    struct sigaction action = {};
    action.sa_handler = mode == StopMode::AtFrameBoundary ? noteSignal : exitAtOnce;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on an ffmpeg that stopped reading
    // returns, and the frame loop looks at the flag after each frame.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void stopAtFrameBoundariesFromNow() {
    gAtBoundaries = 1;
}

int stopSignal() {
    return gStopSignal;
}

int stopExitStatus(int signal) {
    return 128 + signal;
}

const char* stopSignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "a signal";
    }
}

} // namespace lantern
