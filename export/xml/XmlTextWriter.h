#pragma once

#include "export/stream/Stream.h"
#include "export/xml/XmlWriterSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    void writeStartElement(std::u16string_view prefix, std::u16string_view localName) {
        if (prefix.empty() && localName.size() < SpareUnits) {
            char16_t* out = cursor();
            *out++ = u'<';
            copyUnits(out, localName.data(), localName.size());
            moveTo(out + localName.size());
            return;
        }
        put(u'<');
        putName(prefix, localName);
    }
    // ">" before content, or " />" for an element without content.
    void writeStartTagEnd(bool emptyElement) {
        if (emptyElement) {
            put(u" />", 3);
        } else {
            put(u'>');
        }
    }
    // "</" [prefix ":"] localName ">"
    void writeEndElement(std::u16string_view prefix, std::u16string_view localName) {
        if (prefix.empty() && localName.size() + 3 <= SpareUnits) {
            char16_t* out = cursor();
            out[0] = u'<';
            out[1] = u'/';
            copyUnits(out + 2, localName.data(), localName.size());
            out += 2 + localName.size();
            *out++ = u'>';
            moveTo(out);
            return;
        }
        put(u"</", 2);
        putName(prefix, localName);
        put(u'>');
    }
    // " " [prefix ":"] localName "=\""; the value follows through
    // writeAttributeValue().
    void writeStartAttribute(std::u16string_view prefix, std::u16string_view localName);
    void writeEndAttribute() { put(u'"'); }
    // A whole attribute without prefix: " localName=\"" escaped value "\"".
    void writeAttribute(std::u16string_view localName, std::u16string_view value) {
        if (localName.size() + value.size() + 4 <= SpareUnits) {
            // Short attributes go in as one block.
            char16_t* out = startAttributeBlock(localName);
            const char16_t* text = value.data();
            const char16_t* const end = text + value.size();
            copySafeRun(out, text, end);
            if (text == end) {
                *out++ = u'"';
                moveTo(out);
                return;
            }
            moveTo(out);
            writeEscaped<true>(text, end);
            put(u'"');
            return;
        }
        put(u' ');
        putName({}, localName);
        put(u"=\"", 2);
        writeAttributeValue(value);
        put(u'"');
    }
    // A whole attribute without prefix whose value is ASCII that needs no
    // escaping (a number): " localName=\"" value "\"".
    void writeAsciiAttribute(std::u16string_view localName, const char* value, std::size_t count) {
        if (localName.size() + count + 4 <= SpareUnits) {
            char16_t* out = startAttributeBlock(localName);
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = static_cast<unsigned char>(value[i]);
            }
            out[count] = u'"';
            moveTo(out + count + 1);
            return;
        }
        put(u' ');
        putName({}, localName);
        put(u"=\"", 2);
        putAscii(value, count);
        put(u'"');
    }
    // " xmlns=\"ns\"" or " xmlns:prefix=\"ns\"", the name escaped.
    void writeNamespaceDeclaration(std::u16string_view prefix, std::u16string_view ns);

    // Escaped element text.
    void writeText(std::u16string_view text) {
        if (text.size() <= SpareUnits) {
            // Short text: copy what needs no escaping without checks.
            char16_t* out = cursor();
            const char16_t* units = text.data();
            const char16_t* const end = units + text.size();
            copySafeRun(out, units, end);
            moveTo(out);
            if (units < end) {
                writeEscaped<false>(units, end);
            }
            return;
        }
        writeEscaped<false>(text.data(), text.data() + text.size());
    }
    // Escaped attribute value text.
    void writeAttributeValue(std::u16string_view text) {
        writeEscaped<true>(text.data(), text.data() + text.size());
    }

    // Encodes and writes what the buffer holds.
    void flush();
    // Flushes, then discards every later output.
    void close();
    bool isDiscarding() const { return discarding_; }

    // Copies a few units without a library call: names and markup are
    // mostly shorter than a call to memmove takes.
    static void copyUnits(char16_t* out, const char16_t* units, std::size_t count) {
        while (count >= 4) {
            std::memcpy(out, units, 4 * sizeof(char16_t));
            out += 4;
            units += 4;
            count -= 4;
        }
        if (count & 2) {
            std::memcpy(out, units, 2 * sizeof(char16_t));
            out += 2;
            units += 2;
        }
        if (count & 1) {
            *out = *units;
        }
    }

    // ASCII text (digits, markup) widened into the buffer; at most
    // SpareUnits + 1 characters.
    void putAscii(const char* text, std::size_t count) {
        char16_t* out = buffer_.get() + position_;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<unsigned char>(text[i]);
        }
        position_ += count;
        if (position_ >= BufferUnits) {
            flushBuffer();
        }
    }

    // UTF-8 encoding of UTF-16 units as the writer does it; a surrogate pair
    // becomes one four-byte sequence. Returns the byte count; `out` needs
    // three bytes per unit.
    static std::size_t encodeUtf8(const char16_t* units, std::size_t count, std::uint8_t* out);

  private:
    // One pass over the text: runs of attribute-safe units are copied in a
    // tight loop, bounded by the room left in the buffer; only the units that
    // need escaping leave the loop.
    template <bool InAttribute> void writeEscaped(const char16_t* text, const char16_t* end) {
        while (text < end) {
            char16_t* out = buffer_.get() + position_;
            const std::size_t room = BufferUnits - position_;
            const std::size_t left = static_cast<std::size_t>(end - text);
            copySafeRun(out, text, text + (left < room ? left : room));
            position_ = static_cast<std::size_t>(out - buffer_.get());
            if (position_ >= BufferUnits) {
                flushBuffer();
                continue;
            }
            if (text == end) {
                break;
            }
            text = escapeUnit<InAttribute>(text, end);
        }
    }
    template <bool InAttribute> const char16_t* escapeUnit(const char16_t* at, const char16_t* end);
    void writeInvalidChar(char16_t unit);

    // Copies units from `text` up to `end` while they are attribute-safe;
    // both pointers move on.
    void copySafeRun(char16_t*& out, const char16_t*& text, const char16_t* end) const {
        const std::uint8_t* classes = classes_;
        while (text < end && (classes[*text] & AttributeSafeFlag) != 0) {
            *out++ = *text++;
        }
    }

    // Short pieces are written straight at cursor(): between calls the fill
    // mark is below BufferUnits, so SpareUnits units always fit. moveTo()
    // then writes the buffer out once it is full.
    char16_t* cursor() { return buffer_.get() + position_; }
    void moveTo(char16_t* out) {
        position_ = static_cast<std::size_t>(out - buffer_.get());
        if (position_ >= BufferUnits) {
            flushBuffer();
        }
    }
    // " localName=\"" at the cursor; returns where the value goes.
    char16_t* startAttributeBlock(std::u16string_view localName) {
        char16_t* out = cursor();
        *out++ = u' ';
        copyUnits(out, localName.data(), localName.size());
        out += localName.size();
        out[0] = u'=';
        out[1] = u'"';
        return out + 2;
    }

    // Appends at most SpareUnits + 1 units.
    void put(const char16_t* units, std::size_t count) {
        copyUnits(buffer_.get() + position_, units, count);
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
    void putName(std::u16string_view prefix, std::u16string_view localName) {
        if (!prefix.empty()) {
            putLong(prefix);
            put(u':');
        }
        if (localName.size() <= SpareUnits) {
            put(localName.data(), localName.size());
        } else {
            putLong(localName);
        }
    }
    void flushBuffer();

    // XmlCharType::AttributeSafe, without pulling the class into this header.
    static constexpr std::uint8_t AttributeSafeFlag = 0x04;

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
