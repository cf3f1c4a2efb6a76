#pragma once
// Bounds on the work a data file can ask for, beside the memory budget:
// what one frame may draw (draw calls, vertices, full-screen passes and
// their pixels, scene copies, iterations of a shader loop) and the CPU work
// an operator computes from file values (a blur's taps times its pixels,
// noise octaves times pixels).
//
// Work the file fixes is checked before it starts: CPU work past its bound
// throws WorkBudgetExceeded, which the loader turns into a load error naming
// the item, and a shader loop count is cut to its bound. Work only a frame
// knows is counted while drawing: once a frame is past a bound the rest of
// its drawing is skipped, with one warning naming the operator that ran
// into it. The limits are far above any real demo (about a hundred times
// what the showcase asks); setWorkBudgetScale raises or lowers them all.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lantern {

// A bound passed: the base of the memory and work budgets' errors, which
// the loader reports as a load error naming the item.
class BudgetExceeded : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class WorkBudgetExceeded : public BudgetExceeded {
  public:
    using BudgetExceeded::BudgetExceeded;
};

enum class FrameWork : uint8_t {
    DrawCalls,  // meshes, particle batches and quads handed to GL
    Vertices,   // vertices of those draws
    Passes,     // full-screen quads (effects, layers, target copies)
    PassPixels, // pixels those quads cover
    Copies,     // copies of a subtree drawn by the scene's multipliers
    Count
};

struct WorkLimits {
    int64_t perFrame[static_cast<int>(FrameWork::Count)];
    // Iterations of one shader loop the file sets (SSAO passes, blur taps).
    int64_t shaderLoop;
    // CPU steps one operator may compute from file values (pixel x tap,
    // pixel x octave).
    int64_t computeSteps;
};

// The limits at scale 1.
WorkLimits defaultWorkLimits();
// The limits in force: the defaults times the scale.
WorkLimits workLimits();
// A factor on every limit (1 by default); the command line's
// --max-frame-work sets it.
double workBudgetScale();
void setWorkBudgetScale(double scale);

// Starts a frame's counts afresh. Each frame drawn and each root the loader
// computes begins with this.
void beginFrameWork();
// Counts n of one kind of work for `what` (an operator's class name, or
// empty when the drawing code does not know it). False
// when the frame is past that bound: the caller skips the work, and the
// first refusal for each `what` prints one warning.
bool spendFrameWork(FrameWork kind, int64_t n, const char* what);
// True once any bound of the current frame was refused, or a stop was
// requested: loops over copies stop early instead of visiting what they
// would no longer draw.
bool frameWorkSpent();
// A stop signal arrived: from now on every frame refuses all work (without
// a warning), so a slow frame ends quickly and the loop around it sees the
// stop. Safe to call from a signal handler.
void requestFrameStop();
bool frameStopRequested();
// Takes a stop back, for a new run in the same process (the player's
// window, asked to quit, leaves one behind).
void clearFrameStop();
// A question the owner of a window asks while a frame draws (the close
// button or Escape waiting in its event queue): asked at most every 50 ms
// while work is counted; when it says yes, the frame refuses all further
// work as after a stop signal. Null: none.
void setFrameStopProbe(bool (*probe)());
// What the current frame has counted so far.
int64_t frameWorkCounted(FrameWork kind);
// The largest count of each kind over the frames since the process began
// (or the last reset), for measuring demos against the limits.
int64_t frameWorkPeak(FrameWork kind);
void resetFrameWorkPeaks();

// A loop count from the file cut to the shader-loop bound, with one warning
// for `what` when it is cut.
int32_t boundShaderLoop(int64_t count, const char* what);
// Throws WorkBudgetExceeded when `steps` is past the compute bound; the
// message names `what` (the work, such as "a gaussian blur of radius 2048
// on 16384 x 16384 pixels") and the bound.
void checkComputeSteps(double steps, const std::string& what);

// The class name of a type id for messages ("RenderTarget"); "operator type
// N" until the type table has registered its names.
std::string operatorTypeName(int32_t typeId);
void setOperatorTypeNames(const char* (*lookup)(int32_t typeId));

} // namespace lantern
