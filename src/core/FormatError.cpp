/*
 * Gives each error code a short name and builds the text a FormatError carries. compose runs while
 * the base class is still being constructed, so it is static and works from its arguments alone.
 * withItem goes through the same constructor again with the bare message, which keeps prefixes
 * from piling up.
 */
#include "core/FormatError.h"

namespace lantern {

const char* errorCodeName(ErrorCode code) {
    switch (code) {
    case ErrorCode::Truncated:
        return "truncated";
    case ErrorCode::Unterminated:
        return "unterminated string";
    case ErrorCode::Inflate:
        return "inflate";
    case ErrorCode::TooLarge:
        return "too large";
    case ErrorCode::UnknownType:
        return "unknown type";
    case ErrorCode::Unsupported:
        return "unsupported type";
    case ErrorCode::BadItemId:
        return "bad item id";
    case ErrorCode::WrongSourceClass:
        return "wrong source class";
    case ErrorCode::TooManyOperators:
        return "too many operators";
    case ErrorCode::BadCount:
        return "bad count";
    case ErrorCode::BadPosition:
        return "bad position";
    case ErrorCode::BadCurve:
        return "bad curve";
    case ErrorCode::Cycle:
        return "cycle";
    case ErrorCode::BadBinding:
        return "bad settings binding";
    case ErrorCode::BadImage:
        return "bad image";
    case ErrorCode::BadMesh:
        return "bad mesh";
    case ErrorCode::Io:
        return "io";
    case ErrorCode::OverBudget:
        return "over the memory budget";
    case ErrorCode::NotADemo:
        return "not a demo";
    }
    // Reached only by a value that matches no enumerator, since the switch has no default.
    return "error";
}

std::string FormatError::compose(int64_t offset, int32_t item, const std::string& message) {
    std::string out;
    // Offset 0 is a real place and is printed, while item 0 means none. Offset 16 with item 7 puts
    // "offset 16: item 7: " before the message.
    if (offset >= 0) out += "offset " + std::to_string(offset) + ": ";
    if (item > 0) out += "item " + std::to_string(item) + ": ";
    return out + message;
}

} // namespace lantern
