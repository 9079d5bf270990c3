#pragma once

#include <stdexcept>
#include <string>

namespace wtarvel::cli {

// A table file that does not follow its format; the message names the file
// and the line.
class TableFormatError : public std::runtime_error {
  public:
    TableFormatError(const std::string& file, long line, const std::string& problem)
        : std::runtime_error("Line " + std::to_string(line) + " of \"" + file + "\": " + problem),
          line_(line) {}

    long line() const { return line_; }

  private:
    long line_;
};

} // namespace wtarvel::cli
