/*
 * Keeps process-wide counts of drawing work and refuses more once a frame passes a limit.
 * beginFrameWork folds the last counts into the peaks and clears them; spendFrameWork then checks
 * each request against the scaled limits and either counts it or marks the frame as spent. A stop
 * request is kept apart from the spent mark, so it outlasts the frame and holds until
 * clearFrameStop. Loop counts and CPU steps are not summed: each is compared with its limit on its
 * own.
 */
#include "core/FrameBudget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

namespace lantern {

namespace {

constexpr int kKinds = static_cast<int>(FrameWork::Count);

// Indexed by FrameWork, so the order must match the enum; a kind added there without a name here
// would leave a null entry.
const char* const kKindNames[kKinds] = {"draw calls", "vertices", "full-screen passes", "pass pixels",
                                        "scene copies"};

std::atomic<double> gScale{1.0};
std::atomic<int64_t> gCounted[kKinds];
std::atomic<int64_t> gPeak[kKinds];
std::atomic<bool> gSpent{false};
std::atomic<bool> gStop{false};
// A handler can interrupt the very thread that holds a lock, so an atomic built on a hidden lock
// could deadlock there.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

std::mutex gWarnedMutex;
std::set<std::string> gWarned;

// True the first time `key` is seen.
bool firstTime(const std::string& key) {
    std::lock_guard lock(gWarnedMutex);
    return gWarned.insert(key).second;
}

int64_t scaled(int64_t limit) {
    const double v = double(limit) * gScale.load();
    // Clamped at both ends: casting a double beyond the int64_t range is undefined, and a tiny
    // scale must not turn a limit into 0. At scale 0.0001 a limit of 2,000 becomes 0.2, is cut to
    // 0 by the cast and ends as 1.
    return v >= 9.0e18 ? INT64_MAX : std::max<int64_t>(1, static_cast<int64_t>(v));
}

} // namespace

WorkLimits defaultWorkLimits() {
    WorkLimits l{};
    // The examples' largest frames at 1280 x 720 ask for at most 36 draw
    // calls, 270,336 vertices, 13 full-screen passes over 2.9 million
    // pixels, 24 scene copies, an SSAO loop of 8 and 393,216 CPU steps for
    // one bitmap: every bound is a hundred times that or more (pixels
    // allow a hundred such frames at 3840 x 2160).
    l.perFrame[static_cast<int>(FrameWork::DrawCalls)] = 20'000;
    l.perFrame[static_cast<int>(FrameWork::Vertices)] = 40'000'000;
    l.perFrame[static_cast<int>(FrameWork::Passes)] = 2'000;
    l.perFrame[static_cast<int>(FrameWork::PassPixels)] = 2'500'000'000;
    l.perFrame[static_cast<int>(FrameWork::Copies)] = 100'000;
    l.shaderLoop = 1024;
    l.computeSteps = 500'000'000;
    return l;
}

WorkLimits workLimits() {
    WorkLimits l = defaultWorkLimits();
    for (int64_t& v : l.perFrame)
        v = scaled(v);
    l.shaderLoop = scaled(l.shaderLoop);
    l.computeSteps = scaled(l.computeSteps);
    return l;
}

double workBudgetScale() {
    return gScale.load();
}

void setWorkBudgetScale(double scale) {
    // Zero, negative, infinite and NaN scales all fall back to 1; NaN fails the first comparison.
    gScale.store(scale > 0 && std::isfinite(scale) ? scale : 1.0);
}

void beginFrameWork() {
    for (int k = 0; k < kKinds; ++k) {
        // Reads and clears in one step, so work counted by another thread in between is not lost.
        const int64_t n = gCounted[k].exchange(0);
        if (n > gPeak[k].load()) gPeak[k].store(n);
    }
    gSpent.store(false);
}

namespace {

std::atomic<bool (*)()> gProbe{nullptr};
std::atomic<int64_t> gLastProbe{0}; // steady clock, in microseconds

// Asks the probe when 50 ms have passed since it was last asked.
void askStopProbe() {
    bool (*probe)() = gProbe.load();
    if (!probe) return;
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (now - gLastProbe.load() < 50000) return;
    gLastProbe.store(now);
    if (probe()) gStop.store(true);
}

} // namespace

void setFrameStopProbe(bool (*probe)()) {
    gProbe.store(probe);
    // Forgets when the old probe was asked, so its 50 ms do not hold back the new one.
    gLastProbe.store(0);
}

bool spendFrameWork(FrameWork kind, int64_t n, const char* what) {
    askStopProbe();
    const int k = static_cast<int>(kind);
    const int64_t limit = workLimits().perFrame[k];
    // Tested before the limit, so a stop neither marks the frame as spent nor prints a warning.
    if (gStop.load()) return false;
    const int64_t before = gCounted[k].load();
    // Compares n with the room left, because adding a huge n to the count could overflow. The min
    // keeps that room from going negative when the limit is lowered during a frame. With a limit
    // of 2,000 and 1,990 counted, 10 more fit and 11 are refused. After one refusal every kind is
    // refused until the next beginFrameWork, even a request that would fit.
    if (gSpent.load() || n > limit - std::min(before, limit)) {
        gSpent.store(true);
        // The prefix keeps this key apart from the loop warning for the same name, as both share
        // one set.
        if (firstTime(std::string("frame ") + what))
            std::fprintf(stderr,
                         "lantern: warning: %s%sthe frame is past its bound of %lld %s; the rest of the "
                         "frame's drawing is skipped\n",
                         what, *what ? ": " : "", static_cast<long long>(limit), kKindNames[k]);
        return false;
    }
    gCounted[k].fetch_add(n);
    return true;
}

bool frameWorkSpent() {
    askStopProbe();
    return gSpent.load() || gStop.load();
}

void requestFrameStop() {
    gStop.store(true);
}

void clearFrameStop() {
    gStop.store(false);
}

bool frameStopRequested() {
    return gStop.load();
}

int64_t frameWorkCounted(FrameWork kind) {
    return gCounted[static_cast<int>(kind)].load();
}

int64_t frameWorkPeak(FrameWork kind) {
    const int k = static_cast<int>(kind);
    // The running frame reaches gPeak only at the next beginFrameWork, so its count is considered
    // here as well.
    return std::max(gPeak[k].load(), gCounted[k].load());
}

void resetFrameWorkPeaks() {
    for (auto& p : gPeak)
        p.store(0);
}

namespace {
std::atomic<const char* (*)(int32_t)> gTypeNames{nullptr};
} // namespace

std::string operatorTypeName(int32_t typeId) {
    if (auto lookup = gTypeNames.load())
        if (const char* name = lookup(typeId)) return name;
    return "operator type " + std::to_string(typeId);
}

void setOperatorTypeNames(const char* (*lookup)(int32_t typeId)) {
    gTypeNames.store(lookup);
}

int32_t boundShaderLoop(int64_t count, const char* what) {
    // The result has 32 bits, and a large scale can lift the limit past what they hold.
    const int64_t limit = std::min<int64_t>(workLimits().shaderLoop, INT32_MAX);
    if (count <= limit) return static_cast<int32_t>(count);
    if (firstTime(std::string("loop ") + what))
        std::fprintf(
            stderr,
            "lantern: warning: %s: a loop of %lld iterations is past the bound of %lld; %lld are run\n", what,
            static_cast<long long>(count), static_cast<long long>(limit), static_cast<long long>(limit));
    return static_cast<int32_t>(limit);
}

void checkComputeSteps(double steps, const std::string& what) {
    const int64_t limit = workLimits().computeSteps;
    // A NaN fails this comparison and so throws, like a count past the limit.
    if (steps <= double(limit)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%.3g", steps);
    throw WorkBudgetExceeded(what + " takes " + text + " steps, more than the work bound of " +
                             std::to_string(limit) + " (--max-frame-work raises it)");
}

} // namespace lantern
