#pragma once
// How the bytes of a stored text read as characters. A text is Windows-1252,
// one byte a character, as texts have always been stored; or, when it
// begins with the UTF-8 byte-order mark (EF BB BF, which no Windows-1252
// text starts with in practice), UTF-8 after the mark. The second form is
// written only for texts with characters that Windows-1252 cannot hold.
// Header-only, so that every family that reads texts can use it without
// linking the text family.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lantern {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// True when the bytes are a UTF-8 text (they begin with the mark).
inline bool isUtf8Text(std::string_view bytes) {
    return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
}

// One Windows-1252 byte as a Unicode code point. 0x80..0x9F differ from
// Latin-1; the five undefined bytes map to themselves, as Windows converts
// them.
inline char32_t fromWindows1252(uint8_t byte) {
    static constexpr char32_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (byte >= 0x80 && byte < 0xA0) return high[byte - 0x80];
    return byte;
}

// The Windows-1252 byte of a code point, if it has one.
inline std::optional<uint8_t> toWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
    for (int b = 0x80; b < 0xA0; ++b)
        if (fromWindows1252(static_cast<uint8_t>(b)) == c) return static_cast<uint8_t>(b);
    return std::nullopt;
}

// UTF-8 to code points. A byte that starts no well-formed sequence
// (overlong forms and surrogates included) becomes U+FFFD and clears
// `valid` when given.
inline std::u32string decodeUtf8(std::string_view text, bool* valid = nullptr) {
    std::u32string out;
    out.reserve(text.size());
    if (valid) *valid = true;
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        int extra = -1;
        char32_t cp = 0;
        if (b < 0x80)
            extra = 0, cp = b;
        else if ((b & 0xE0) == 0xC0)
            extra = 1, cp = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            extra = 2, cp = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            extra = 3, cp = b & 0x07;
        bool ok = extra >= 0 && i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const uint8_t c = static_cast<uint8_t>(text[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            if (valid) *valid = false;
            ++i;
            continue;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(out, c);
    return out;
}

inline std::u32string decodeWindows1252(std::string_view bytes) {
    std::u32string out(bytes.size(), U'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = fromWindows1252(static_cast<uint8_t>(bytes[i]));
    return out;
}

// The characters of a stored text, in either form.
inline std::u32string decodeStoredText(std::string_view bytes) {
    if (isUtf8Text(bytes)) return decodeUtf8(bytes.substr(kUtf8Mark.size()));
    return decodeWindows1252(bytes);
}

// Characters as a stored text: Windows-1252 when every one of them has a
// byte there, otherwise the mark and UTF-8.
inline std::string encodeStoredText(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        const auto byte = toWindows1252(c);
        if (!byte) return std::string(kUtf8Mark) + encodeUtf8(text);
        out += static_cast<char>(*byte);
    }
    return out;
}

} // namespace lantern
