/*
 * Writes the list that tells a reader the content type of each part, by file extension or by exact
 * part name. The extension defaults are fixed, while the overrides come from the registry that the
 * writer fills as parts are registered.
 */
#include "export/xlsx/ContentTypesPartBuilder.h"

#include "export/xlsx/PackageNames.h"
#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlWriter.h"

#include <string_view>

namespace wtarvel {

namespace {

struct DefaultType {
    std::string_view extension;
    std::string_view contentType;
};

constexpr DefaultType DefaultTypes[] = {
    {"png", "image/png"},
    {"jpeg", "image/jpeg"},
    {"rels", package::RelationshipsContentType},
    {"xml", "application/xml"},
    {"vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"},
};

} // namespace

// No owner and empty types: this part is neither the target of a relationship nor listed in
// itself.
ContentTypesPartBuilder::ContentTypesPartBuilder(XlsxWriter& writer)
    : PartBuilder(writer, "[Content_Types].xml", nullptr, {}, {}) {}

void ContentTypesPartBuilder::writeBody(XmlWriter& xml) {
    xml.writeStartElement(u"Types", package::ContentTypesNs);
    for (const DefaultType& type : DefaultTypes) {
        xml.writeStartElement(u"Default");
        xml.writeAttributeString(u"Extension", type.extension);
        xml.writeAttributeString(u"ContentType", type.contentType);
        xml.writeEndElement();
    }
    // The registry is read at this moment, so a part registered later gets no Override. This part
    // must therefore be produced after the others.
    for (const ContentTypeRegistry::Entry& entry : writer().contentTypes().entries()) {
        xml.writeStartElement(u"Override");
        xml.writeAttributeString(u"PartName", entry.partName);
        xml.writeAttributeString(u"ContentType", entry.contentType);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace wtarvel
