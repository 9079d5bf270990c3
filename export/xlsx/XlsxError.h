#pragma once

#include <stdexcept>
#include <string>

namespace wtarvel {

// An error of the XLSX package writer; the message is the user-facing text.
class XlsxError : public std::runtime_error {
  public:
    explicit XlsxError(const std::string& message) : std::runtime_error(message) {}

    // Data the writer cannot write: "Internal error: "<detail>"".
    static XlsxError internal(const std::string& detail) {
        return XlsxError("Internal error: \"" + detail + "\"");
    }
};

} // namespace wtarvel
