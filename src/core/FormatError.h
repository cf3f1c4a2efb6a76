#pragma once
// The one error type for bad input. The reader throws it, the command line
// catches it and prints "FILE: offset N: what was expected". Programming
// mistakes are asserts, never this.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lantern {

enum class ErrorCode {
    Truncated,        // the data ends before the record does
    Unterminated,     // a string has no zero byte before the end
    Inflate,          // the zlib stream is damaged
    TooLarge,         // the inflated data passes the size limit
    UnknownType,      // a type id that names no operator class
    Unsupported,      // a known type whose class this build does not have yet
    BadItemId,        // an item id outside the table, or naming an empty slot
    WrongSourceClass, // a connected parameter names an operator of the wrong kind
    TooManyOperators, // more than 9999 operators in one section
    BadCount,         // a negative count or one larger than the remaining data allows
    BadPosition,      // a negative connection position
    BadCurve,         // no keys, unsorted keys, an outside mode outside 0..3
    Cycle,            // dependents form a cycle
    BadBinding,       // settings binding malformed
    BadImage,         // an embedded image the decoder rejects
    BadMesh,          // an embedded mesh record that does not fit
    Io,               // the file cannot be read
    OverBudget,       // computing the item would pass the memory budget
    NotADemo,         // the file is not a zlib stream at all (an image, a text)
};

const char* errorCodeName(ErrorCode code);

class FormatError : public std::runtime_error {
  public:
    static constexpr int64_t kNoOffset = -1;

    FormatError(ErrorCode code, int64_t offset, const std::string& message, int32_t item = 0)
        : std::runtime_error(compose(offset, item, message)), code_(code), offset_(offset), item_(item),
          message_(message) {}

    ErrorCode code() const { return code_; }
    int64_t offset() const { return offset_; }
    int32_t item() const { return item_; }
    const std::string& message() const { return message_; }

    // A copy that also names the item being read when the error arose.
    FormatError withItem(int32_t item) const { return FormatError(code_, offset_, message_, item); }

  private:
    static std::string compose(int64_t offset, int32_t item, const std::string& message);

    ErrorCode code_;
    int64_t offset_;
    int32_t item_;
    std::string message_;
};

} // namespace lantern
