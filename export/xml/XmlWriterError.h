#pragma once

#include <stdexcept>
#include <string>

namespace wtarvel {

// Raised by XmlWriter for every misuse and every character it cannot write;
// the message is the user-facing text.
class XmlWriterError : public std::runtime_error {
  public:
    explicit XmlWriterError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace wtarvel
