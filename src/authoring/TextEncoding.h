#pragma once
// How numbers and bytes are spelled in scene text: floats in the shortest
// form that reads back to the same bits, int32 in decimal or hex, base64
// for binary data, and the test for strings that YAML can carry as text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lantern {

// The quiet NaN that ".nan" stands for; other NaNs are written as bits.
inline constexpr uint32_t kCanonicalNan = 0x7FC00000u;

uint32_t floatToBits(float f);
float bitsToFloat(uint32_t bits);

// Shortest decimal that reads back to the same float ("0.1", "-0", "1e+10"),
// ".inf", "-.inf" or ".nan". Empty for a NaN other than kCanonicalNan,
// which has no spelling and is written by its bits instead.
std::string formatFloat(float f);
// A decimal or hex float, or YAML's .inf, -.inf, .nan; the whole text.
std::optional<float> parseFloat(std::string_view text);
// Decimal ("-12") or hex ("0x1F", "-0x10"); the whole text, within int32.
std::optional<int32_t> parseInt32(std::string_view text);
// "0x7fc00001": eight hex digits, for bit patterns.
std::string formatHex32(uint32_t bits);
// Hex or decimal without sign, within 32 bits.
std::optional<uint32_t> parseUint32(std::string_view text);

std::string encodeBase64(const uint8_t* data, size_t size);
// Ignores whitespace; empty optional on any other character outside the
// alphabet or bad padding.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);
// Base64 broken into lines of 76 characters, for literal blocks.
std::string encodeBase64Lines(const uint8_t* data, size_t size);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates), so YAML text carries them unchanged.
bool isValidUtf8(std::string_view text);

} // namespace lantern
