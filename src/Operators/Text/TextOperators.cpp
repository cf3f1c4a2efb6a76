#include "Operators/Text/TextOperators.h"

#include "Operators/Text/StoredText.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace lantern {

void TextAdd::update() {
    if (!dirty) return;
    clearDirty();
    std::string joined;
    bool utf8 = false;
    if (inputs.size() >= 2) {
        // Joins that double their input (a text added to itself, over and
        // over) grow exponentially with the file's depth: the length is
        // summed before anything is copied.
        size_t length = 0;
        for (int32_t i = 0; i < inputs.size(); ++i)
            if (auto* text = inputAs<StringOperator>(i)) {
                length += text->getValue().view().size();
                utf8 = utf8 || isUtf8Text(text->getValue().view());
            }
        if (length > kMaxLength) {
            if (!warned_)
                std::fprintf(stderr,
                             "lantern: warning: TextAdd: the joined text would be %zu bytes, more than the "
                             "limit of %zu; the text is empty\n",
                             length, kMaxLength);
            warned_ = true;
            value = SimpleString("");
            return;
        }
        joined.reserve(length);
        for (int32_t i = 0; i < inputs.size(); ++i)
            if (auto* text = inputAs<StringOperator>(i)) joined += text->getValue().view();
    }
    if (utf8) {
        // One of them is UTF-8: the characters of all, in the form that
        // holds them (the bytes of Windows-1252 ones alone join as before).
        std::u32string characters;
        for (int32_t i = 0; i < inputs.size(); ++i)
            if (auto* text = inputAs<StringOperator>(i))
                characters += decodeStoredText(text->getValue().view());
        joined = encodeStoredText(characters);
    }
    value = SimpleString(joined);
}

bool isSingleFloatFormat(std::string_view format) {
    auto at = [&](size_t k) { return k < format.size() ? format[k] : '\0'; };
    auto isOneOf = [](char c, std::string_view set) {
        return c != '\0' && set.find(c) != std::string_view::npos;
    };
    int conversions = 0;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i++] != '%') continue;
        if (at(i) == '%') {
            ++i;
            continue;
        }
        // Width and precision are limited: printf pads and allocates in
        // proportion to them even when the output is cut at 999 characters.
        auto number = [&]() {
            long value = 0;
            while (isOneOf(at(i), "0123456789"))
                value = std::min(value * 10 + (format[i++] - '0'), 100000L);
            return value;
        };
        while (isOneOf(at(i), "-+ #0"))
            ++i;
        if (number() > kMaxFormatWidth) return false;
        if (at(i) == '.') {
            ++i;
            if (number() > kMaxFormatWidth) return false;
        }
        if (at(i) == 'l') ++i;
        if (!isOneOf(at(i), "feagFEAG")) return false;
        ++i;
        ++conversions;
    }
    return conversions == 1;
}

void TextFromFloat::update() {
    if (!dirty) return;
    clearDirty();
    auto* source = inputs.size() == 1 ? inputAs<FloatOperator>(0) : nullptr;
    if (!source) {
        setValue(SimpleString(""));
        return;
    }
    const SimpleString& pattern = format.getValue();
    // A zero byte cannot occur inside a SimpleString read from the file, but
    // one set by code would hide the rest of the format from the check.
    if (pattern.isNone() || std::strlen(pattern.text()) != static_cast<size_t>(pattern.length()) ||
        !isSingleFloatFormat(pattern.view()))
        return;
    char buffer[1000];
    const double v = source->getValue();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = std::snprintf(buffer, sizeof buffer, pattern.text(), v);
#pragma GCC diagnostic pop
    if (written < 0) return;
    value = SimpleString(buffer);
}

} // namespace lantern
