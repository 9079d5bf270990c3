#pragma once

#include <stdexcept>
#include <string>

namespace wtarvel {

// A value that cannot be converted to what an operation needs.
class ConvertError : public std::runtime_error {
  public:
    explicit ConvertError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace wtarvel
