/*
 * Writes the document properties of the workbook as one flat XML element with a child for each
 * property that is set. The body declares the namespace prefixes on the root, then passes each
 * property to a text or time helper, which skips unset ones. Storing and registering the part is
 * left to the base class, through the constructor's arguments.
 */
#include "export/xlsx/CorePropertiesPartBuilder.h"

#include "export/sheet/Workbook.h"
#include "export/xlsx/PackageNames.h"
#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlWriter.h"

#include <cstdio>

namespace wtarvel {

namespace {

// The prefix is passed without a namespace, as the root element already declares it.
void writeText(XmlWriter& xml, const DocumentProperties& properties, DocumentText which,
               std::u16string_view prefix, std::u16string_view name) {
    if (!properties.isSet(which))
        return;
    xml.writeStartElement(prefix, name, std::nullopt);
    xml.writeString(properties.text(which));
    xml.writeEndElement();
}

void writeTime(XmlWriter& xml, const DocumentProperties& properties, DocumentTime which,
               std::u16string_view prefix, std::u16string_view name, bool typed) {
    // Must precede the dereference of the time below; an unset time writes no element at all.
    if (!properties.isSet(which))
        return;
    xml.writeStartElement(prefix, name, std::nullopt);
    // Attributes have to be written before the element's text.
    if (typed)
        xml.writeAttributeString(u"xsi", u"type", std::nullopt, std::string_view("dcterms:W3CDTF"));
    const std::string text = CorePropertiesPartBuilder::formatTimestamp(*properties.time(which));
    // The timestamp is pure ASCII, so widening it character by character gives valid UTF-16.
    xml.writeString(std::u16string(text.begin(), text.end()));
    xml.writeEndElement();
}

} // namespace

CorePropertiesPartBuilder::CorePropertiesPartBuilder(XlsxWriter& writer, RelationshipList& owner)
    : PartBuilder(writer, "docProps/core.xml", &owner, package::CorePropertiesRelationship,
                  package::CorePropertiesContentType) {}

std::string CorePropertiesPartBuilder::formatTimestamp(UtcTime time) {
    using namespace std::chrono;
    // Rounds down rather than toward zero, so times before 1970 work too: one millisecond before
    // the epoch gives 1969-12-31 and 23:59:59.999, not a negative clock.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> clock(time - day);
    // A four-digit year needs 24 characters and the terminator; snprintf cuts off anything beyond
    // the buffer.
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

void CorePropertiesPartBuilder::writeBody(XmlWriter& xml) {
    const DocumentProperties& properties = writer().workbook().documentProperties();
    xml.writeStartElement(u"cp", u"coreProperties", package::CorePropertiesNs);
    // These declarations must stay ahead of the first child, because attributes cannot be added to
    // the root once its content has begun.
    xml.writeAttributeString(u"xmlns", u"xsi", std::nullopt, package::XsiNs);
    xml.writeAttributeString(u"xmlns", u"dcmitype", std::nullopt, package::DcmiTypeNs);
    xml.writeAttributeString(u"xmlns", u"dcterms", std::nullopt, package::DcTermsNs);
    xml.writeAttributeString(u"xmlns", u"dc", std::nullopt, package::DcNs);

    writeText(xml, properties, DocumentText::Title, u"dc", u"title");
    writeText(xml, properties, DocumentText::Subject, u"dc", u"subject");
    writeText(xml, properties, DocumentText::Creator, u"dc", u"creator");
    writeText(xml, properties, DocumentText::Keywords, u"cp", u"keywords");
    writeText(xml, properties, DocumentText::Description, u"dc", u"description");
    writeText(xml, properties, DocumentText::LastModifiedBy, u"cp", u"lastModifiedBy");
    // Only the two dcterms elements carry an xsi:type; this one is written as a bare timestamp.
    writeTime(xml, properties, DocumentTime::LastPrinted, u"cp", u"lastPrinted", false);
    writeTime(xml, properties, DocumentTime::Created, u"dcterms", u"created", true);
    writeTime(xml, properties, DocumentTime::Modified, u"dcterms", u"modified", true);
    xml.writeEndElement();
}

} // namespace wtarvel
