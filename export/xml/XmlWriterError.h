#pragma once

#include "base/Utf8.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace wtarvel {

// Raised by XmlWriter for every misuse and every character it cannot write;
// the message is the user-facing text.
class XmlWriterError : public std::runtime_error {
  public:
    explicit XmlWriterError(const std::string& message) : std::runtime_error(message) {}

    // A name or namespace as a message quotes it: UTF-8, unpaired surrogates
    // as U+FFFD.
    static std::string quote(std::u16string_view text) {
        std::string out;
        utf8::append(text, out, utf8::LoneSurrogate::Replacement);
        return out;
    }
    // Two attributes of one start tag with the same name.
    static XmlWriterError duplicateAttribute(std::u16string_view prefix,
                                             std::u16string_view localName) {
        std::string name = quote(prefix);
        if (!name.empty()) {
            name += ':';
        }
        name += quote(localName);
        return XmlWriterError("Duplicate attribute '" + name + "'.");
    }
};

} // namespace wtarvel
