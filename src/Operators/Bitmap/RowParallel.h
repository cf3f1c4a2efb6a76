#pragma once
// Splits the rows of a pixel loop across two threads when the rows are
// independent of each other (no shared random generator, no state carried
// from pixel to pixel). Small jobs stay on the calling thread, where a
// thread start would cost more than it saves.

#include <cstdint>
#include <thread>

namespace lantern {

// Below this many pixels a loop runs on one thread.
inline constexpr int64_t kParallelPixels = 32768;

// body(firstRow, endRow) covers [firstRow, endRow). The calling thread takes
// the last part; the two parts together cover every row exactly once.
template <typename Body> void forEachRowBand(int32_t rows, int64_t pixelsPerRow, Body&& body) {
    static const unsigned cores = std::thread::hardware_concurrency();
    if (rows <= 0) return;
    if (cores < 2 || rows < 2 || int64_t(rows) * pixelsPerRow < kParallelPixels) {
        body(0, rows);
        return;
    }
    const int32_t split = rows / 2;
    std::thread helper([&body, split] { body(0, split); });
    body(split, rows);
    helper.join();
}

} // namespace lantern
