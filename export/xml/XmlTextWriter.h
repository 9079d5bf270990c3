#pragma once

#include "export/xml/XmlWriterSettings.h"
#include "export/zip/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace wtarvel {

// The text layer of XmlWriter: turns markup into characters, escapes text
// and attribute values, collects the UTF-16 units in a 64 K buffer and
// encodes each full buffer to UTF-8 in one write to the stream. It checks
// nothing about the order of calls; XmlWriter does.
class XmlTextWriter {
  public:
    // Units per fill of the buffer. Short pieces (markup, escapes, a
    // surrogate pair) may run into the spare units; the buffer is written
    // out as soon as it holds BufferUnits or more, so a surrogate pair is
    // never split between two writes.
    static constexpr std::size_t BufferUnits = 65536;
    static constexpr std::size_t SpareUnits = 32;

    XmlTextWriter(Stream& stream, const XmlWriterSettings& settings);
    ~XmlTextWriter();

    XmlTextWriter(const XmlTextWriter&) = delete;
    XmlTextWriter& operator=(const XmlTextWriter&) = delete;

    // <?xml version="1.0" encoding="utf-8"?> with the standalone
    // pseudo-attribute unless it is omitted.
    void writeXmlDeclaration(XmlStandalone standalone);
    // "<" [prefix ":"] localName; the tag stays open.
    void writeStartElement(std::u16string_view prefix, std::u16string_view localName);
    // ">" before content, or " />" for an element without content.
    void writeStartTagEnd(bool emptyElement);
    // "</" [prefix ":"] localName ">"
    void writeEndElement(std::u16string_view prefix, std::u16string_view localName);
    // " " [prefix ":"] localName "=\""; the value follows through
    // writeAttributeValue().
    void writeStartAttribute(std::u16string_view prefix, std::u16string_view localName);
    void writeEndAttribute();
    // " xmlns=\"ns\"" or " xmlns:prefix=\"ns\"", the name escaped.
    void writeNamespaceDeclaration(std::u16string_view prefix, std::u16string_view ns);

    // Escaped element text.
    void writeText(std::u16string_view text);
    // Escaped attribute value text.
    void writeAttributeValue(std::u16string_view text);

    // Encodes and writes what the buffer holds.
    void flush();
    // Flushes, then discards every later output.
    void close();
    bool isDiscarding() const { return discarding_; }

    // UTF-8 encoding of UTF-16 units as the writer does it; a surrogate pair
    // becomes one four-byte sequence. Returns the byte count; `out` needs
    // three bytes per unit.
    static std::size_t encodeUtf8(const char16_t* units, std::size_t count, std::uint8_t* out);

  private:
    template <bool InAttribute> void writeEscaped(const char16_t* text, const char16_t* end);
    template <bool InAttribute> const char16_t* escapeUnit(const char16_t* at, const char16_t* end);
    void writeInvalidChar(char16_t unit);

    // Appends at most SpareUnits + 1 units.
    void put(const char16_t* units, std::size_t count) {
        std::copy(units, units + count, buffer_.get() + position_);
        position_ += count;
        if (position_ >= BufferUnits) {
            flushBuffer();
        }
    }
    void put(char16_t unit) {
        buffer_[position_++] = unit;
        if (position_ >= BufferUnits) {
            flushBuffer();
        }
    }
    // Appends any number of units, filling and writing the buffer as needed.
    void putLong(std::u16string_view units);
    void putName(std::u16string_view prefix, std::u16string_view localName);
    void flushBuffer();

    Stream& stream_;
    XmlNewLineHandling newLineHandling_;
    std::u16string newLineChars_;
    bool checkCharacters_;
    bool encodeInvalidAsUcs2_;
    const std::uint8_t* classes_;

    std::unique_ptr<char16_t[]> buffer_;
    std::size_t position_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;
    bool discarding_ = false;
};

} // namespace wtarvel
