/*
 * Mixes stereo frames down to mono straight into the receiver's array.
 */
#include "Operators/Array/AudioWindow.h"

#include "Operators/Array/ArrayOperator.h"

namespace lantern {

bool receiveAudioWindow(ArrayOperator& receiver, std::span<const float> interleavedStereo) {
    FloatArray& window = receiver.getArray();
    const int32_t n = window.count();
    if (interleavedStereo.size() / 2 < static_cast<size_t>(n)) return false;
    for (int32_t i = 0; i < n; ++i)
        window[i] =
            static_cast<float>(static_cast<double>(interleavedStereo[2 * i]) + interleavedStereo[2 * i + 1]);
    // The order matters: clearing the flag first would let invalidate mark the receiver dirty
    // again.
    receiver.invalidate();
    receiver.clearDirty();
    return true;
}

} // namespace lantern
