/*
 * Writes the shared string table and holds the text rules behind it. For each entry the body
 * writer decodes the text into a reused buffer, cuts it to the cell limit and writes it either as
 * one text element or as a sequence of formatted runs. Both ways end in writeTextElement(), which
 * decides on white space preservation and escaping. Escaping is split with the XML writer: control
 * characters and U+FFFF are handled here, markup characters and U+FFFE there.
 */
#include "export/xlsx/SharedStringsPartBuilder.h"

#include "export/sheet/StringTableEntry.h"
#include "export/xlsx/PackageNames.h"
#include "export/xlsx/StylesPartBuilder.h"
#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlCharType.h"
#include "export/xml/XmlWriter.h"

#include <algorithm>

namespace wtarvel {

namespace {

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The loop in writeTextElement() repeats this test inline, so a change here has to be made there
// too.
bool isEscapedControl(char16_t c) {
    return (c < 0x20 && c != u'\r' && c != u'\n') || c == 0xFFFF;
}

// "_x" + four hexadecimal digits starting at `at` and followed by what will
// be written as "_": a "_" of the text, or a character written as an escape,
// which starts with one (escaped here, or, like U+FFFE, by the XML writer).
// Readers would take the whole for an escape.
bool startsEscapePattern(std::u16string_view text, std::size_t at) {
    // A pattern needs seven units, so "_x0041" at the very end of a text is none. The size test
    // comes first because it guards the indexing after it.
    if (!(at + 6 < text.size() && text[at] == u'_' && text[at + 1] == u'x' &&
          isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]) && isHexDigit(text[at + 4]) &&
          isHexDigit(text[at + 5])))
        return false;
    const char16_t next = text[at + 6];
    return next == u'_' || isEscapedControl(next) || XmlCharType::isInvalidXmlChar(next);
}

bool isBlankOrBreak(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

} // namespace

SharedStringsPartBuilder::SharedStringsPartBuilder(XlsxWriter& writer, RelationshipList& owner)
    : PartBuilder(writer, "xl/sharedStrings.xml", &owner, package::SharedStringsRelationship,
                  package::SharedStringsContentType) {}

bool SharedStringsPartBuilder::needsEncoding(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isEscapedControl(c) || (c == u'_' && startsEscapePattern(text, i)))
            return true;
    }
    return false;
}

std::u16string SharedStringsPartBuilder::encodeXString(std::u16string_view text) {
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isEscapedControl(c)) {
            out += u"_x";
            // Digits go out from the highest four bits down: a tab, 0x0009, becomes "_x0009_".
            out += Hex[(c >> 12) & 0xF];
            out += Hex[(c >> 8) & 0xF];
            out += Hex[(c >> 4) & 0xF];
            out += Hex[c & 0xF];
            out += u'_';
        } else if (c == u'_' && startsEscapePattern(text, i)) {
            // Only the underscore is replaced; the rest of the pattern is copied in the following
            // rounds, so "_x0041_" ends as "_x005F_x0041_".
            out += u"_x005F_";
        } else {
            out += c;
        }
    }
    return out;
}

// A line break counts anywhere in the text, a tab or space only at an end. writeTextElement()
// decides the same in its own loop, and the two must agree.
bool SharedStringsPartBuilder::needsPreserving(std::u16string_view text) {
    if (text.empty())
        return false;
    if (isBlankOrBreak(text.front()) || isBlankOrBreak(text.back()))
        return true;
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// The result is a view into the caller's text and lives no longer than that text.
std::u16string_view SharedStringsPartBuilder::limitCellText(std::u16string_view text) {
    if (text.size() <= MaxCellTextLength)
        return text;
    std::size_t length = MaxCellTextLength;
    // The unit at length - 1 is the last one kept. If it is a high surrogate its partner is cut
    // off, so it goes too and 32766 units remain.
    if (XmlCharType::isHighSurrogate(text[length - 1]))
        --length;
    return text.substr(0, length);
}

void SharedStringsPartBuilder::writeTextElement(XmlWriter& xml, std::u16string_view name,
                                                std::u16string_view text) {
    xml.writeStartElement(name);
    // front() and back() below need at least one unit.
    if (!text.empty()) {
        // One pass finds both what needs escaping and any line break; most
        // texts need neither.
        bool encode = false;
        bool lineBreak = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c < 0x20) {
                if (c == u'\r' || c == u'\n')
                    lineBreak = true;
                else
                    encode = true;
            } else if (c == u'_') {
                // The look ahead is skipped once encoding is known to be needed.
                encode = encode || startsEscapePattern(text, i);
            } else if (c == 0xFFFF) {
                encode = true;
            }
        }
        if (lineBreak || isBlankOrBreak(text.front()) || isBlankOrBreak(text.back()))
            xml.writeAttributeString(u"xml", u"space", std::nullopt, u"preserve");
        // Only a text that needs escaping pays for a copy.
        if (encode)
            xml.writeString(encodeXString(text));
        else
            xml.writeString(text);
    }
    xml.writeEndElement();
}

void SharedStringsPartBuilder::writeBody(XmlWriter& xml) {
    const ResourceList<StringTableEntry>& strings = writer().sharedStrings();
    xml.writeStartElement(u"sst", package::SpreadsheetMainNs);
    xml.writeAttributeInteger(u"count", static_cast<std::int32_t>(strings.size()));
    xml.writeAttributeInteger(u"uniqueCount", static_cast<std::int32_t>(strings.size()));
    std::size_t written = 0;
    for (const StringTableEntry* entry : strings) {
        writer().stillWorking(++written);
        xml.writeStartElement(u"si");
        // Must precede both branches, as writeFormatted() reads text_ as well. The limit is
        // applied to the decoded text, so escapes may make the written one longer.
        entry->readText(text_);
        if (entry->isFormatted())
            writeFormatted(xml, *entry);
        else
            writeTextElement(xml, u"t", limitCellText(text_));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Needs at least one run. With "ab cd ef" and runs starting at 3 and 6, the offsets are 2 and 5:
// "ab" is written without a font, then " cd" and " ef".
void SharedStringsPartBuilder::writeFormatted(XmlWriter& xml, const StringTableEntry& entry) {
    const std::u16string_view text = limitCellText(text_);
    // Run starts are 1-based; runs beyond the (limited) text carry nothing.
    auto offsetOf = [&](int start) {
        // Computed in long long so that even the smallest int can be reduced by one; a start of 0
        // or less gives offset 0.
        return static_cast<std::size_t>(std::clamp<long long>(start - 1LL, 0, text.size()));
    };
    const std::size_t first = offsetOf(entry.runs().front().start);
    if (first > 0) {
        xml.writeStartElement(u"r");
        writeTextElement(xml, u"t", text.substr(0, first));
        xml.writeEndElement();
    }
    for (std::size_t i = 0; i < entry.runs().size(); ++i) {
        const std::size_t start = offsetOf(entry.runs()[i].start);
        const std::size_t end =
            i + 1 < entry.runs().size() ? offsetOf(entry.runs()[i + 1].start) : text.size();
        // The first run is written even at the end of the text, so an empty formatted entry still
        // gets one run.
        if (start >= text.size() && i > 0)
            break;
        xml.writeStartElement(u"r");
        if (entry.runs()[i].font)
            StylesPartBuilder::writeFont(xml, *entry.runs()[i].font, u"rPr", u"rFont");
        // When the next run starts no later than this one the length is 0, not a wrapped unsigned
        // difference.
        writeTextElement(xml, u"t", text.substr(start, end > start ? end - start : 0));
        xml.writeEndElement();
    }
}

} // namespace wtarvel
