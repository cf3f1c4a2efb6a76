/*
 * Pins down when GrowArray grows and how it shifts and copies its elements, then how SimpleString
 * keeps a missing text apart from an empty one. Capacities are checked in bytes and sizes in
 * elements.
 */
#include <gtest/gtest.h>

#include "math/GrowArray.h"
#include "math/SimpleString.h"

using namespace lantern;

TEST(GrowArray, GrowsByTheDemoRule) {
    GrowArray<int32_t> a;
    EXPECT_EQ(a.capacityBytes(), 128);
    // 31 elements take 124 of the 128 bytes and cause no growth. The 32nd would just fit, yet it
    // already triggers it, and the values must survive the move.
    for (int32_t i = 0; i < 31; ++i)
        a.append(i);
    EXPECT_EQ(a.capacityBytes(), 128);
    a.append(31); // the 32nd element: free = 124, used 124 >= 124
    EXPECT_EQ(a.capacityBytes(), 504);
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(a[i], i);

    GrowArray<int64_t> pairs; // 8-byte elements: 256 bytes at first
    EXPECT_EQ(pairs.capacityBytes(), 256);
}

TEST(GrowArray, InsertRemoveAndCopy) {
    GrowArray<int32_t> a;
    for (int32_t v : {1, 2, 3})
        a.append(v);
    int32_t zero = 0;
    a.insert(1, &zero, 0);
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[3], 3);

    int32_t mid[2] = {7, 8};
    // The arguments are count, source and index: 7 and 8 land at index 2 and push 2 and 3 back.
    a.insert(2, mid, 2);
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{0, 1, 7, 8, 2, 3}));

    a.removeAt(a.size() - 1);
    EXPECT_EQ(a.size(), 5);
    EXPECT_EQ(a[4], 2);
    // With five elements left, 5 is the first index past the end; such removals are ignored.
    a.removeAt(5);
    a.removeAt(99);
    EXPECT_EQ(a.size(), 5);
    a.removeAt(0);
    EXPECT_EQ(a[0], 1);

    GrowArray<int32_t> copy(a);
    a.clear();
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(copy.size(), 4);
    GrowArray<int32_t> assigned;
    assigned = copy;
    EXPECT_EQ(std::vector<int32_t>(assigned.begin(), assigned.end()), (std::vector<int32_t>{1, 7, 8, 2}));

    int32_t dummy = 5;
    assigned.insert(0, &dummy, 0); // n = 0 does nothing
    EXPECT_EQ(assigned.size(), 4);
}

TEST(GrowArray, LargeBlockInsertGrowsEnough) {
    GrowArray<int32_t> a;
    std::vector<int32_t> block(1000, 9);
    // One append must make room for the whole block, 1000 * 4 = 4000 bytes, however many growth
    // steps that takes.
    a.append(static_cast<int32_t>(block.size()), block.data());
    EXPECT_EQ(a.size(), 1000);
    EXPECT_GE(a.capacityBytes(), 4000);
    EXPECT_EQ(a[999], 9);
}

TEST(SimpleString, NoneAndEmptyAreDifferent) {
    SimpleString none;
    SimpleString empty("");
    EXPECT_TRUE(none.isNone());
    EXPECT_FALSE(empty.isNone());
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(none.text(), nullptr);
    EXPECT_STREQ(empty.text(), "");

    EXPECT_EQ(concat(none, SimpleString("abc")).str(), "abc");
    EXPECT_EQ(concat(SimpleString("abc"), none).str(), "abc");
    EXPECT_TRUE(concat(none, none).isNone());
    SimpleString ee = concat(empty, empty);
    EXPECT_FALSE(ee.isNone());
    EXPECT_EQ(ee.length(), 0);
    EXPECT_EQ(concat(SimpleString("ab"), SimpleString("cd")).str(), "abcd");

    SimpleString copy = none;
    EXPECT_TRUE(copy.isNone());
    copy = SimpleString("x");
    // The copy holds "x" by now, so assigning none has to drop existing text.
    copy = none;
    EXPECT_TRUE(copy.isNone());
}

TEST(SimpleString, FromInt) {
    EXPECT_EQ(SimpleString::fromInt(-120).str(), "-120");
    EXPECT_EQ(SimpleString::fromInt(0).str(), "0");
    EXPECT_EQ(SimpleString::fromInt(42).str(), "42");
    // -INT32_MIN does not fit in an int32_t, so negating first and then printing digits would
    // overflow.
    EXPECT_EQ(SimpleString::fromInt(INT32_MIN).str(), "-2147483648");
}
