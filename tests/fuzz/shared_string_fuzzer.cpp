// A cell text written as the shared-strings part writes it, through the
// package's XML writer: a text the writer accepts reads back, through an
// independent XML reader and the spreadsheet's "_xHHHH_" decoding, as the
// same text (line breaks as an XML reader gives them).
#include "export/stream/Stream.h"
#include "export/xlsx/SharedStringsPartBuilder.h"
#include "export/xml/XmlWriter.h"
#include "export/xml/XmlWriterError.h"
#include "tests/fuzz/FuzzInput.h"

#include <QXmlStreamReader>

using namespace wtarvel;

namespace {

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// What a spreadsheet program makes of the stored text: every "_xHHHH_" is
// the unit it names.
std::u16string decodeXString(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == u"_x" && i + 6 < text.size() && text[i + 6] == u'_') {
            int unit = 0;
            bool hex = true;
            for (std::size_t k = i + 2; k < i + 6 && hex; ++k) {
                hex = hexDigit(text[k]) >= 0;
                unit = unit * 16 + hexDigit(text[k]);
            }
            if (hex) {
                out += static_cast<char16_t>(unit);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// An XML reader turns CR LF and a lone CR into LF.
std::u16string asXmlReads(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::u16string text = input.flag() ? input.utf16(200) : input.markedText(200);
    fuzz::require(SharedStringsPartBuilder::needsEncoding(text) ==
                      (SharedStringsPartBuilder::encodeXString(text) != text),
                  "needsEncoding() tells whether encodeXString() changes the text");
    MemoryStream output;
    try {
        XmlWriter xml(output, XmlWriterSettings::packagePart());
        xml.writeStartElement(u"si");
        SharedStringsPartBuilder::writeTextElement(xml, u"t", text);
        xml.writeEndElement();
        xml.close();
    } catch (const XmlWriterError&) {
        return 0;
    }
    const std::vector<std::uint8_t>& bytes = output.bytes();
    QXmlStreamReader reader(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
    fuzz::require(reader.readNextStartElement() && reader.name() == u"si", "the <si> element");
    fuzz::require(reader.readNextStartElement() && reader.name() == u"t", "the <t> element");
    const QString stored = reader.readElementText();
    fuzz::require(!reader.hasError(), "the text element is well-formed");
    const std::u16string read =
        decodeXString(std::u16string_view(reinterpret_cast<const char16_t*>(stored.utf16()),
                                          static_cast<std::size_t>(stored.size())));
    if (read != asXmlReads(text))
        std::fprintf(stderr, "%.*s\n", static_cast<int>(bytes.size()),
                     reinterpret_cast<const char*>(bytes.data()));
    fuzz::require(read == asXmlReads(text), "the text reads back unchanged");
    return 0;
}
