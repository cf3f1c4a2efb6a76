#pragma once
// The error of the authoring tools: bad scene text, a missing asset, a
// file that cannot be turned into text. It names the file, and for text
// the line and column, in the "file:line:column: message" form editors
// jump to.

#include <stdexcept>
#include <string>

namespace lantern {

class AuthoringError : public std::runtime_error {
  public:
    // line and column count from 1; 0 when unknown.
    AuthoringError(std::string file, int line, int column, std::string message);

    const std::string& file() const { return file_; }
    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& message() const { return message_; }

  private:
    static std::string compose(const std::string& file, int line, int column, const std::string& message);

    std::string file_;
    int line_;
    int column_;
    std::string message_;
};

} // namespace lantern
