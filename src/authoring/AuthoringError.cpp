/*
 * Builds the what() text from file, position and message, and keeps the parts for the accessors.
 */
#include "authoring/AuthoringError.h"

namespace lantern {

// The base is initialised first, so compose sees the strings before they are moved.
AuthoringError::AuthoringError(std::string file, int line, int column, std::string message)
    : std::runtime_error(compose(file, line, column, message)), file_(std::move(file)), line_(line),
      column_(column), message_(std::move(message)) {}

std::string AuthoringError::compose(const std::string& file, int line, int column,
                                    const std::string& message) {
    std::string out = file;
    // Without a line the column is dropped too.
    if (line > 0) {
        out += ":" + std::to_string(line);
        if (column > 0) out += ":" + std::to_string(column);
    }
    return out.empty() ? message : out + ": " + message;
}

} // namespace lantern
