#pragma once
// The one cursor every record is read through: little-endian int32 and
// float32, bytes and zero-terminated strings. It never reads past the end;
// a short record throws FormatError naming the offset and what was read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "core/FormatError.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "records are decoded in place on a little-endian host");

namespace lantern {

class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t offset() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::span<const uint8_t> data() const { return data_; }

    // Moves the cursor back to an offset already inside the data.
    void seek(size_t offset);

    uint8_t readByte(const char* what);
    int32_t readInt32(const char* what);
    float readFloat(const char* what);
    uint32_t readUint32(const char* what) { return static_cast<uint32_t>(readInt32(what)); }
    // The next n bytes in place; the cursor moves past them.
    std::span<const uint8_t> readBytes(size_t n, const char* what);
    // Bytes up to the zero byte; the cursor moves past the zero.
    std::string_view readCString(const char* what);
    // A count of records of recordBytes each that must fit in what is left.
    int32_t readCount(const char* what, size_t recordBytes);

    [[noreturn]] void fail(ErrorCode code, const std::string& message) const;
    [[noreturn]] void failAt(size_t offset, ErrorCode code, const std::string& message) const;

  private:
    void need(size_t n, const char* what) const;

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

} // namespace lantern
