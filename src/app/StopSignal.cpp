#include "app/StopSignal.h"

#include <unistd.h>

#include <csignal>

namespace lantern {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void noteSignal(int signal) {
    if (gStopSignal == 0) gStopSignal = signal;
}

void exitAtOnce(int signal) {
    _exit(stopExitStatus(signal));
}

} // namespace

void installStopSignals(StopMode mode) {
    struct sigaction action = {};
    action.sa_handler = mode == StopMode::AtFrameBoundary ? noteSignal : exitAtOnce;
    sigemptyset(&action.sa_mask);
    // Blocking writes to ffmpeg restart; the frame loop looks at the flag
    // after each frame.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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
