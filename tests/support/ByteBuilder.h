/*
 * Each append method adds to the end of one byte vector and returns the builder, so a record is
 * written as a chain in file order. Nothing is padded or aligned.
 */
#pragma once
// Builds little-endian records by hand for tests of the readers.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace lantern::test {

class ByteBuilder {
  public:
    ByteBuilder& u8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    ByteBuilder& raw(std::initializer_list<uint8_t> v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return *this;
    }
    // Shifting the unsigned copy puts the low byte first on any host: 258 becomes 02 01 00 00, and
    // -1 four FF bytes.
    ByteBuilder& i32(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    ByteBuilder& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<int32_t>(u));
    }
    // The closing zero is added even for an empty string, which takes one byte.
    ByteBuilder& str(std::string_view s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
        return *this;
    }
    // One curve key: time, value, tension, continuity, bias, in and out kinds.
    ByteBuilder& key(float time, float value, uint8_t inKind = 0, uint8_t outKind = 0, float tension = 0,
                     float continuity = 0, float bias = 0) {
        // Always 22 bytes: five floats, then the two kinds, although the kinds come earlier among
        // the arguments.
        return f32(time).f32(value).f32(tension).f32(continuity).f32(bias).u8(inKind).u8(outKind);
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // A view into the builder; a later append may reallocate and leave it dangling.
    std::span<const uint8_t> span() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
};

} // namespace lantern::test
