/*
 * Damages a good scene at two points of the load path and expects loadDemo to succeed or throw
 * FormatError; another exception escapes the catch and fails the test. The first test changes the
 * inflated bytes and compresses them afterwards, so the damage gets past zlib's checksum to the
 * parser. The second changes the compressed stream itself. Both draw from a generator with a fixed
 * seed, so a failing round repeats with the same bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "SceneFixtures.h"
#include "core/DemoContext.h"

using namespace lantern;
using namespace lantern::test;

// Damaged files must end in a FormatError or load cleanly: never a crash,
// a hang, another exception, or registrations left behind.
TEST(LoaderRobustness, MutatedFilesFailCleanly) {
    const std::vector<uint8_t> good = serializeScene(everyRecordKindScene());
    ASSERT_NO_THROW(loadDemo(compressScene(good), {}));
    std::mt19937 rng(12345);
    int failures = 0, loads = 0;
    const int before = demoContext().localTimeReceivers.size() + demoContext().globalTimeReceivers.size();
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> data = good;
        int kind = static_cast<int>(rng() % 4);
        if (kind == 0) {
            // The remainder is below the old size, so at least one byte is cut and the data may
            // end up empty.
            data.resize(rng() % data.size());
        } else {
            int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips; ++i) {
                size_t at = rng() % data.size();
                // Kind 1 writes a random byte, which may equal the old one, kind 2 writes 0xFF,
                // and kind 3 flips the top bit.
                data[at] = kind == 1   ? static_cast<uint8_t>(rng())
                           : kind == 2 ? 0xFF
                                       : static_cast<uint8_t>(data[at] ^ 0x80);
            }
        }
        try {
            auto demo = loadDemo(compressScene(data), {});
            ++loads;
        } catch (const FormatError&) {
            ++failures;
        }
        // demo is gone by now, destroyed at the end of the try block, so this checks both
        // unloading and a load abandoned halfway.
        ASSERT_TRUE(demoContext().tracks.empty()) << "round " << round;
        ASSERT_EQ(demoContext().localTimeReceivers.size() + demoContext().globalTimeReceivers.size(), before)
            << "round " << round;
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(loads, 0);
}

TEST(LoaderRobustness, DamagedCompressedStreamsFailCleanly) {
    const std::vector<uint8_t> good = writeSceneFile(everyRecordKindScene());
    std::mt19937 rng(777);
    int failures = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> data = good;
        size_t at = rng() % data.size();
        data[at] = static_cast<uint8_t>(rng());
        // About a third of the rounds also cut the stream short.
        if (rng() % 3 == 0) data.resize(rng() % data.size());
        try {
            loadDemo(data, {});
        } catch (const FormatError&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 1000); // most damage is caught by zlib's checksum
}
