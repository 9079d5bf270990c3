// The XML writer driven by the fuzzer's bytes: settings, then any sequence of
// calls with names, namespaces, text and attribute values of arbitrary UTF-16
// (lone surrogates included). Each call succeeds or raises XmlWriterError;
// a document whose calls all succeeded is well-formed XML in UTF-8.
#include "export/stream/Stream.h"
#include "export/xml/XmlWriter.h"
#include "export/xml/XmlWriterError.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/WellFormedXml.h"

#include <array>

using namespace wtarvel;
using wtarvel::fuzz::FuzzInput;

namespace {

// Names that reach the writer's special cases more often than random text,
// or names of characters below U+0100 and a few beyond that no edition of
// XML allows in a name. (Above U+00FF the editions of XML differ on what a
// name may hold, and the independent reader follows another than the
// writer; the writer only ever writes names of its own.)
std::u16string name(FuzzInput& input) {
    static constexpr std::array<std::u16string_view, 10> Names{
        u"a", u"b", u"xmlns", u"xml", u"space", u"lang", u"p", u"x:y", u"", u"_x0041_"};
    static constexpr char16_t NeverInNames[] = {0xD800, 0xDC00, 0xFFFE, 0xFFFF};
    if (input.flag())
        return std::u16string(Names[input.below(Names.size())]);
    std::u16string text(input.below(9), u'\0');
    for (char16_t& unit : text) {
        const auto pick = input.integer<std::uint8_t>();
        unit = pick < std::size(NeverInNames) ? NeverInNames[pick] : char16_t{pick};
    }
    return text;
}

std::u16string value(FuzzInput& input) {
    static constexpr std::array<std::u16string_view, 6> Values{
        u"urn:a",
        u"urn:b",
        u"preserve",
        u"default",
        u"http://www.w3.org/XML/1998/namespace",
        u"http://www.w3.org/2000/xmlns/"};
    if (input.below(4) == 0)
        return std::u16string(Values[input.below(Values.size())]);
    return input.flag() ? input.markedText() : input.utf16();
}

std::optional<std::u16string> maybe(FuzzInput& input) {
    if (input.flag())
        return std::nullopt;
    return value(input);
}

XmlWriterSettings settings(FuzzInput& input) {
    XmlWriterSettings s;
    s.OmitXmlDeclaration = input.flag();
    s.NewLineHandling = static_cast<XmlNewLineHandling>(input.below(3));
    s.NamespaceHandling = static_cast<XmlNamespaceHandling>(input.below(2));
    s.ConformanceLevel = static_cast<XmlConformanceLevel>(input.below(2));
    s.CheckCharacters = input.flag();
    s.EncodeInvalidXmlCharAsUCS2 = input.flag();
    s.WriteEndDocumentOnClose = true;
    return s;
}

void call(XmlWriter& xml, FuzzInput& input) {
    switch (input.below(12)) {
    case 0:
        xml.writeStartDocument();
        break;
    case 1:
        xml.writeStartElement(name(input));
        break;
    case 2: {
        const std::u16string local = name(input);
        xml.writeStartElement(local, value(input));
        break;
    }
    case 3: {
        const std::u16string prefix = name(input);
        const std::u16string local = name(input);
        xml.writeStartElement(prefix, local, maybe(input));
        break;
    }
    case 4: {
        const std::u16string local = name(input);
        xml.writeAttributeString(local, value(input));
        break;
    }
    case 5: {
        const std::u16string prefix = name(input);
        const std::u16string local = name(input);
        const std::optional<std::u16string> ns = maybe(input);
        xml.writeAttributeString(prefix, local, ns, value(input));
        break;
    }
    case 6: {
        const std::u16string prefix = name(input);
        const std::u16string local = name(input);
        xml.writeStartAttribute(prefix, local, maybe(input));
        break;
    }
    case 7:
        xml.writeEndAttribute();
        break;
    case 8:
        xml.writeString(value(input));
        break;
    case 9:
        xml.writeEndElement();
        break;
    case 10: {
        const std::u16string local = name(input);
        xml.writeElementString(local, value(input));
        break;
    }
    default: {
        const std::u16string local = name(input);
        xml.writeAttributeInteger(local, input.integer<std::int32_t>());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const XmlWriterSettings chosen = settings(input);
    MemoryStream output;
    bool rootWritten = false;
    try {
        XmlWriter xml(output, chosen);
        while (!input.empty()) {
            call(xml, input);
            rootWritten = rootWritten || xml.state() == XmlWriter::State::Element;
        }
        xml.close();
    } catch (const XmlWriterError&) {
        return 0;
    }
    // A fragment may hold several top-level elements, and without the checks
    // of characters invalid ones are written as character references: both
    // are the caller's choice and no document.
    if (chosen.ConformanceLevel != XmlConformanceLevel::Document || !rootWritten ||
        (!chosen.CheckCharacters && !chosen.EncodeInvalidXmlCharAsUCS2))
        return 0;
    fuzz::requireWellFormedXml(output.bytes());
    return 0;
}
