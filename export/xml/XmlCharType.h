#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wtarvel {

// Classes of UTF-16 code units used by the XML writer, looked up in one
// 65536-entry flag table that is filled on first use (thread-safe) and only
// read afterwards.
class XmlCharType {
  public:
    enum Flag : std::uint8_t {
        WhiteSpace = 0x01,    // tab, line feed, carriage return, space
        CharData = 0x02,      // units allowed in XML text (surrogates excluded)
        AttributeSafe = 0x04, // copied unchanged into text and attribute values
        TextSafe = 0x08,      // copied unchanged into raw text
        NameStart = 0x10,     // may start a name (letters and "_"; never ":")
        Name = 0x20           // may continue a name (adds digits, "-", ".", combining, extenders)
    };

    static const std::uint8_t* table();

    static bool is(char16_t unit, Flag flag) { return (table()[unit] & flag) != 0; }
    static bool isWhiteSpace(char16_t unit) { return is(unit, WhiteSpace); }
    static bool isCharData(char16_t unit) { return is(unit, CharData); }
    static bool isAttributeSafe(char16_t unit) { return is(unit, AttributeSafe); }
    static bool isTextSafe(char16_t unit) { return is(unit, TextSafe); }
    static bool isNameStart(char16_t unit) { return is(unit, NameStart); }
    static bool isName(char16_t unit) { return is(unit, Name); }

    // A code unit that XML cannot hold at all: the C0 controls other than
    // tab, line feed and carriage return, and U+FFFE, U+FFFF.
    static bool isInvalidXmlChar(char16_t unit) {
        return (unit < 0x20 && unit != 0x09 && unit != 0x0A && unit != 0x0D) || unit >= 0xFFFE;
    }
    static bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    static bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

    // Index of the first unit that breaks the name rule (first unit a name
    // start character, the rest name characters), or npos for a valid name.
    // The empty string is not checked here.
    static std::size_t invalidNameIndex(std::u16string_view name);
};

} // namespace wtarvel
