#pragma once
// The one cursor every record is read through: little-endian int32 and
// float32, bytes and zero-terminated strings. It never reads past the end;
// a short record throws FormatError naming the offset and what was read.
// The bytes may still be arriving (a large file is read while it inflates):
// a reader that runs out asks its ByteSource for more, so what it reads and
// every error it reports are the same as over the finished bytes.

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

// Bytes written by another thread at the end of one block whose address
// never changes.
class ByteSource {
  public:
    // Blocks until at least `want` bytes exist or no more will come, and
    // returns how many exist then; `complete` tells that no more will come.
    // Throws the producer's error once the producer has failed.
    virtual size_t waitFor(size_t want, bool& complete) = 0;

  protected:
    ~ByteSource() = default;
};

class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
    // Over bytes still arriving at `block`: `available` of them exist now.
    ByteReader(const uint8_t* block, size_t available, ByteSource& source)
        : data_(block, available), source_(&source) {}

    size_t offset() const { return pos_; }
    // The size, what is left and the data as a whole wait for every byte
    // still arriving; has() and the reads wait only for what they need.
    size_t size() const {
        if (source_) fetch(SIZE_MAX);
        return data_.size();
    }
    size_t remaining() const { return size() - pos_; }
    bool atEnd() const { return !has(1); }
    std::span<const uint8_t> data() const {
        if (source_) fetch(SIZE_MAX);
        return data_;
    }
    // Whether at least n bytes follow the cursor.
    bool has(size_t n) const {
        if (data_.size() - pos_ >= n) return true;
        if (source_) fetch(n > SIZE_MAX - pos_ ? SIZE_MAX : pos_ + n);
        return data_.size() - pos_ >= n;
    }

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
    void need(size_t n, const char* what) const {
        if (data_.size() - pos_ < n) needSlow(n, what);
    }
    void needSlow(size_t n, const char* what) const;
    // Takes in what the source has once `end` bytes exist (or all there are).
    void fetch(size_t end) const;

    // Grows while a source delivers; the source is dropped once complete.
    mutable std::span<const uint8_t> data_;
    mutable ByteSource* source_ = nullptr;
    size_t pos_ = 0;
};

} // namespace lantern
