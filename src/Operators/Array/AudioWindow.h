#pragma once
// The receiving side of the music's sample window. Every 20 ms of music
// the driver hands the newest window of stereo frames to the array
// operator the data file names as the audio target.
//
// Call it on the thread that evaluates the graph (the driver queues
// windows from the audio thread and applies the newest one per frame):
// it writes the array and invalidates its dependents.

#include <cstdint>
#include <span>

namespace lantern {

class ArrayOperator;

// interleavedStereo holds frames of (left, right) floats. The receiver's
// element count n fixes the window: with fewer than n whole frames nothing
// changes and false is returned. Otherwise element i becomes left_i +
// right_i (summed in double, stored as float) for i < n; then the
// receiver is invalidated, so its dependents recompute, and marked clean,
// so that pulling the graph does not run its own update over the samples.
bool receiveAudioWindow(ArrayOperator& receiver, std::span<const float> interleavedStereo);

} // namespace lantern
