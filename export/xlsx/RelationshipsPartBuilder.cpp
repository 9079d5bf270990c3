/*
 * Writes a relationship list as XML, one element per entry with the ids and targets exactly as the
 * list holds them at that moment.
 */
#include "export/xlsx/RelationshipsPartBuilder.h"

#include "export/xlsx/PackageNames.h"
#include "export/xlsx/RelationshipList.h"
#include "export/xml/XmlWriter.h"

namespace wtarvel {

// The list is kept by reference: it must outlive the builder, and any conversion to relative paths
// must happen before the body is written.
RelationshipsPartBuilder::RelationshipsPartBuilder(XlsxWriter& writer, std::string path,
                                                   const RelationshipList& list)
    : PartBuilder(writer, std::move(path), nullptr, {}, {}), list_(list) {}

void RelationshipsPartBuilder::writeBody(XmlWriter& xml) {
    xml.writeStartElement(u"Relationships", package::PackageRelationshipsNs);
    for (const Relationship& item : list_.items()) {
        xml.writeStartElement(u"Relationship");
        xml.writeAttributeString(u"Id", item.Id);
        xml.writeAttributeString(u"Type", item.Type);
        xml.writeAttributeString(u"Target", item.Target);
        if (!item.TargetMode.empty())
            xml.writeAttributeString(u"TargetMode", item.TargetMode);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace wtarvel
