/*
 * Turns floats, integers and binary data into text and back, so that what is written reads back
 * with the same bits. Floats are compared by their bit patterns, not by ==, because == treats 0
 * and -0 as equal and a NaN as unequal to itself. A parser takes the whole text or returns an
 * empty optional, and parseInt32() and parseUint32() share one digit reader and then apply their
 * own range. The functions keep no state, so they can be called in any order.
 */
#include "authoring/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lantern {

uint32_t floatToBits(float f) {
    // Copying the bytes is the defined way to see a float as an integer; a pointer cast would
    // break the aliasing rules.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float bitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::string formatFloat(float f) {
    if (std::isnan(f)) return floatToBits(f) == kCanonicalNan ? ".nan" : "";
    if (std::isinf(f)) return f > 0 ? ".inf" : "-.inf";
    // Nine significant digits always read back exactly; fewer usually do
    // and read better ("0.1", not "0.100000001").
    char buf[48];
    // Tries 1 to 8 significant digits and stops at the first that reads back to the same bits; 9
    // needs no test. 16777216 fails with 7 digits, which give 16777220, and stops at 8.
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(f));
        if (floatToBits(std::strtof(buf, nullptr)) == floatToBits(f)) break;
    }
    // When the loop runs out at 9, the buffer still holds the 8-digit attempt that failed, so the
    // text is formed once more.
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(f));
    // The exponent fixes the number of decimals below: 0.001 gives "1e-03", so exponent -3 with
    // one digit needs 1 - 1 + 3 = 3 decimals.
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // Positional notation where it stays short: "10", "0.001", not "1e+01".
    if (exponent >= -5 && exponent < 16) {
        char fixed[48];
        std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent),
                      static_cast<double>(f));
        if (floatToBits(std::strtof(fixed, nullptr)) == floatToBits(f)) return fixed;
    }
    return buf;
}

std::optional<float> parseFloat(std::string_view text) {
    static const char* const kPositiveInf[] = {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"};
    static const char* const kNegativeInf[] = {"-.inf", "-.Inf", "-.INF"};
    static const char* const kNan[] = {".nan", ".NaN", ".NAN"};
    for (const char* s : kPositiveInf)
        if (text == s) return HUGE_VALF;
    for (const char* s : kNegativeInf)
        if (text == s) return -HUGE_VALF;
    for (const char* s : kNan)
        if (text == s) return bitsToFloat(kCanonicalNan);
    // strtof skips leading whitespace by itself, so it is refused here; anything trailing is
    // caught by the comparison of end.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // A string_view need not end in a zero byte, which strtof relies on to stop.
    std::string copy(text);
    char* end = nullptr;
    float f = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return f;
}

namespace {

// Digits of a magnitude in base 10 or 16 ("0x" prefix); at most 2^32.
std::optional<uint64_t> parseMagnitude(std::string_view text) {
    int base = 10;
    // A bare "0x" is too short for the prefix, stays in base 10 and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checking after each digit keeps value at 2^32 or less before the next multiplication, so
        // 64 bits cannot overflow however long the text is.
        if (value > (uint64_t(1) << 32)) return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<int32_t> parseInt32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    auto magnitude = parseMagnitude(text);
    if (!magnitude) return std::nullopt;
    // The sign is applied in 64 bits because the two ends differ: "-2147483648" is accepted and
    // "2147483648" is not. "0xFFFFFFFF" is likewise refused and does not wrap to -1.
    int64_t value = negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<uint32_t> parseUint32(std::string_view text) {
    auto magnitude = parseMagnitude(text);
    // parseMagnitude() lets 2^32 itself through, one more than fits here. A sign fails there as a
    // non-digit.
    if (!magnitude || *magnitude > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(*magnitude);
}

std::string formatHex32(uint32_t bits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", bits);
    return buf;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string encodeBase64(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // Three bytes fill 24 bits, cut into four groups of 6. Missing bytes count as zero and
        // their characters become '='. The single byte 0x4D gives the groups 19 and 16, so "TQ==".
        uint32_t chunk = uint32_t(data[i]) << 16;
        if (i + 1 < size) chunk |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < size) chunk |= data[i + 2];
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

std::string encodeBase64Lines(const uint8_t* data, size_t size) {
    std::string flat = encodeBase64(data, size);
    std::string out;
    for (size_t i = 0; i < flat.size(); i += 76) {
        // The break goes before each line but the first, so the result does not end in a newline.
        if (i) out += '\n';
        out.append(flat, i, 76);
    }
    return out;
}

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::string clean;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        bool last = i + 4 == clean.size();
        int pad = 0;
        // Padding counts only at the end of the last group. An '=' anywhere else reaches
        // base64Value(), which returns -1, and the text is refused.
        if (last && clean[i + 3] == '=') pad = clean[i + 2] == '=' ? 2 : 1;
        uint32_t chunk = 0;
        for (int k = 0; k < 4; ++k) {
            int v = k >= 4 - pad ? 0 : base64Value(clean[i + k]);
            if (v < 0) return std::nullopt;
            chunk = chunk << 6 | uint32_t(v);
        }
        out.push_back(static_cast<uint8_t>(chunk >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(chunk >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(chunk));
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
        uint8_t b = byte(i);
        int extra;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a character cut off by the end of
        // the text fails before it is read.
        if (i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            uint8_t c = byte(i + k);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // The table is indexed by the number of continuation bytes. C0 80 decodes to 0, below the
        // 0x80 that a two-byte form must reach, so it is refused as overlong.
        if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += 1 + extra;
    }
    return true;
}

} // namespace lantern
