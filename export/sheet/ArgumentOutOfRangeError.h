#pragma once

#include <stdexcept>
#include <string>

namespace wtarvel {

// An index or argument outside the range an operation accepts.
class ArgumentOutOfRangeError : public std::runtime_error {
  public:
    ArgumentOutOfRangeError() : std::runtime_error("Argument out of range") {}
    explicit ArgumentOutOfRangeError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace wtarvel
