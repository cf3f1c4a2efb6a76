// Spelling numbers and bytes in scene text.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "authoring/TextEncoding.h"

using namespace lantern;

// Checks the conversions between values and their spelling in both directions: floats, whole
// numbers, base64 and UTF-8 validity. Floats are compared by their bits wherever equality would
// hide a difference, and the parsers must refuse input they cannot use up completely. The tests
// share no state and can run in any order.
TEST(TextEncoding, FloatsReadBackToTheSameBits) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50000; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng());
        // Random bits would hardly ever hit these. Even i gives +i/2 and odd i the same with the
        // sign bit: 0 is +0, 1 is -0, 2 the smallest denormal, 3 its negative.
        if (i < 64) bits = (i % 2 ? 0x80000000u : 0) | static_cast<uint32_t>(i / 2); // zeros and denormals
        float f = bitsToFloat(bits);
        std::string text = formatFloat(f);
        // Only the canonical NaN has a spelling; for any other the formatter returns an empty
        // string, so there is nothing to read back.
        if (std::isnan(f)) {
            EXPECT_EQ(text.empty(), bits != kCanonicalNan) << std::hex << bits;
            continue;
        }
        auto back = parseFloat(text);
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(floatToBits(*back), bits) << text;
    }
}

TEST(TextEncoding, FloatsUseTheShortestPlainSpelling) {
    const std::pair<float, const char*> cases[] = {
        {0.1f, "0.1"},
        {10.0f, "10"},
        {-0.0f, "-0"},
        {1234.5f, "1234.5"},
        {0.001f, "0.001"},
        {1e20f, "1e+20"},
        {1e-7f, "1e-07"},
        {3.14159274f, "3.1415927"},
        {16777216.0f, "16777216"},
        {HUGE_VALF, ".inf"},
        {-HUGE_VALF, "-.inf"},
    };
    for (auto [f, text] : cases)
        EXPECT_EQ(formatFloat(f), text);
}

TEST(TextEncoding, NumbersParseOnlyWhenWhole) {
    EXPECT_EQ(parseFloat(".NaN").has_value(), true);
    EXPECT_EQ(floatToBits(*parseFloat(".nan")), kCanonicalNan);
    EXPECT_EQ(*parseFloat("-.Inf"), -HUGE_VALF);
    EXPECT_EQ(*parseFloat("2e3"), 2000.0f);
    // Leading or trailing spaces count as damage too, as does a valid number followed by anything
    // else.
    for (const char* bad : {"", " 1", "1 ", "1.5x", "one", "0x"})
        EXPECT_FALSE(parseFloat(bad)) << bad;

    EXPECT_EQ(*parseInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(*parseInt32("0x7FFFFFFF"), INT32_MAX);
    EXPECT_EQ(*parseInt32("-0x10"), -16);
    EXPECT_EQ(*parseInt32("010"), 10); // decimal, not octal
    // The second and third entries lie one past each end of the int32 range and must be refused,
    // not wrapped or clamped.
    for (const char* bad : {"", "2147483648", "-2147483649", "1.0", "1e3", "0x", "--1", "12a"})
        EXPECT_FALSE(parseInt32(bad)) << bad;
    EXPECT_EQ(*parseUint32("0xffffffff"), 0xFFFFFFFFu);
    EXPECT_FALSE(parseUint32("0x100000000"));
}

TEST(TextEncoding, Base64RoundTripsAndRejectsDamage) {
    std::vector<uint8_t> bytes;
    // The buffer grows by one byte after each check, so lengths 0 to 69 are tried, including empty
    // input and every padding case.
    for (int n = 0; n < 70; ++n) {
        auto text = encodeBase64Lines(bytes.data(), bytes.size());
        auto back = decodeBase64(text);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, bytes);
        bytes.push_back(static_cast<uint8_t>(n * 37));
    }
    EXPECT_EQ(encodeBase64(reinterpret_cast<const uint8_t*>("hi"), 2), "aGk=");
    // In order: padding missing, padding inside a group, a foreign character, nothing but padding,
    // and data after the padding.
    for (const char* bad : {"aGk", "aG=k", "a*k=", "====", "aGk=aGk="})
        EXPECT_FALSE(decodeBase64(bad)) << bad;
}

TEST(TextEncoding, Utf8CheckMatchesWellFormedText) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"caf\xc3\xa9", true},
        {"\xf0\x9f\x8e\x86", true},  // four bytes
        {"\xc3", false},             // cut short
        {"\xc0\xaf", false},         // overlong
        {"\xed\xa0\x80", false},     // surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"\x80", false},             // stray continuation byte
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isValidUtf8(text), valid) << text;
}
