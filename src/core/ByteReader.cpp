/*
 * Decodes primitive values from a byte block that may still be filling. The fixed-size reads first
 * make sure their bytes exist, going through needSlow and fetch when the visible span is too
 * short, then take them at pos_ and move the cursor. Shortages, missing terminators and bad counts
 * all end in failAt, which throws with the offset concerned.
 */
#include "core/ByteReader.h"

namespace lantern {

// Needs a non-null source_. The span keeps its start and only its length changes, so spans and
// strings handed out earlier stay valid.
void ByteReader::fetch(size_t end) const {
    bool complete = false;
    const size_t available = source_->waitFor(end, complete);
    data_ = std::span<const uint8_t>(data_.data(), available);
    if (complete) source_ = nullptr;
}

void ByteReader::needSlow(size_t n, const char* what) const {
    if (!has(n))
        failAt(pos_, ErrorCode::Truncated,
               std::string("expected ") + what + " (" + std::to_string(n) + " bytes), found " +
                   std::to_string(remaining()) + " before the end of the data");
}

void ByteReader::seek(size_t offset) {
    if (offset > data_.size() && source_) fetch(offset);
    // An offset equal to the size is accepted and leaves the cursor at the end.
    if (offset > data_.size()) failAt(offset, ErrorCode::Truncated, "seek past the end of the data");
    pos_ = offset;
}

uint8_t ByteReader::readByte(const char* what) {
    need(1, what);
    return data_[pos_++];
}

int32_t ByteReader::readInt32(const char* what) {
    need(4, what);
    const uint8_t* p = data_.data() + pos_;
    pos_ += 4;
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

float ByteReader::readFloat(const char* what) {
    uint32_t bits = static_cast<uint32_t>(readInt32(what));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::span<const uint8_t> ByteReader::readBytes(size_t n, const char* what) {
    need(n, what);
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

std::string_view ByteReader::readCString(const char* what) {
    const uint8_t* start = data_.data() + pos_;
    const void* zero = std::memchr(start, 0, data_.size() - pos_);
    // Bytes still arriving are searched as they come.
    for (size_t searched = data_.size(); !zero && source_; searched = data_.size()) {
        // Asking for one byte beyond those searched makes the wait end with new bytes or with the
        // end of the data; only the new part is then searched.
        fetch(searched + 1);
        zero = std::memchr(data_.data() + searched, 0, data_.size() - searched);
    }
    if (!zero)
        failAt(pos_, ErrorCode::Unterminated,
               std::string("expected ") + what + " ending in a zero byte before the end of the data");
    size_t len = static_cast<const uint8_t*>(zero) - start;
    pos_ += len + 1;
    return std::string_view(reinterpret_cast<const char*>(start), len);
}

int32_t ByteReader::readCount(const char* what, size_t recordBytes) {
    // Kept because readInt32 moves the cursor; both errors below point at the count itself.
    size_t at = pos_;
    int32_t n = readInt32(what);
    if (n < 0)
        failAt(at, ErrorCode::BadCount,
               std::string("expected ") + what + " >= 0, found " + std::to_string(n));
    // With recordBytes 8 and 20 bytes left, a count of 3 needs 24 and is refused. A recordBytes of
    // 0 skips this check.
    if (recordBytes > 0 && !has(static_cast<size_t>(n) * recordBytes))
        failAt(at, ErrorCode::BadCount,
               std::string("expected ") + what + " that fits the remaining " + std::to_string(remaining()) +
                   " bytes, found " + std::to_string(n));
    return n;
}

void ByteReader::fail(ErrorCode code, const std::string& message) const {
    failAt(pos_, code, message);
}

void ByteReader::failAt(size_t offset, ErrorCode code, const std::string& message) const {
    throw FormatError(code, static_cast<int64_t>(offset), message);
}

} // namespace lantern
