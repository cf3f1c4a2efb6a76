#pragma once
// Owned character string that tells "no string" apart from "".
// None reads as length 0 and has no text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lantern {

class SimpleString {
  public:
    SimpleString() = default; // none
    SimpleString(std::string_view text) : text_(std::string(text)) {}
    SimpleString(const char* text) {
        if (text) text_ = std::string(text);
    }

    static SimpleString none() { return SimpleString(); }
    static SimpleString fromInt(int32_t n);

    bool isNone() const { return !text_.has_value(); }
    int32_t length() const { return text_ ? static_cast<int32_t>(text_->size()) : 0; }
    // nullptr for none.
    const char* text() const { return text_ ? text_->c_str() : nullptr; }
    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    std::string str() const { return text_ ? *text_ : std::string(); }

    friend bool operator==(const SimpleString& a, const SimpleString& b) { return a.text_ == b.text_; }

  private:
    std::optional<std::string> text_;
};

// None and none give none; one none gives a copy of the other.
SimpleString concat(const SimpleString& a, const SimpleString& b);

} // namespace lantern
