/*
 * Writes the workbook element: date system, window view, sheet list and calculation settings.
 * Writing and producing are interleaved, as each worksheet part is built while its sheet element
 * is still open. One relationship list, local to writeBody, is passed to every part built there;
 * it supplies the r:id of each sheet and is written out at the end.
 */
#include "export/xlsx/WorkbookPartBuilder.h"

#include "export/sheet/Workbook.h"
#include "export/xlsx/PackageNames.h"
#include "export/xlsx/RelationshipList.h"
#include "export/xlsx/SharedStringsPartBuilder.h"
#include "export/xlsx/StylesPartBuilder.h"
#include "export/xlsx/WorksheetPartBuilder.h"
#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlWriter.h"

namespace wtarvel {

WorkbookPartBuilder::WorkbookPartBuilder(XlsxWriter& writer, RelationshipList& owner)
    : PartBuilder(writer, "xl/workbook.xml", &owner, package::OfficeDocumentRelationship,
                  package::WorkbookContentType) {}

std::u16string WorkbookPartBuilder::sheetName(const Sheet& sheet, int position) {
    if (!sheet.caption().empty())
        return sheet.caption();
    const std::string name = "Sheet" + std::to_string(position + 1);
    // Copying char by char is enough for widening because the name is plain ASCII. Position 0
    // gives "Sheet1".
    return std::u16string(name.begin(), name.end());
}

void WorkbookPartBuilder::writeBody(XmlWriter& xml) {
    Workbook& workbook = writer().workbook();
    RelationshipList relationships;

    xml.writeStartElement(u"workbook", package::SpreadsheetMainNs);
    xml.writeAttributeString(u"xmlns", u"r", std::nullopt, package::RelationshipsNs);

    xml.writeStartElement(u"workbookPr");
    xml.writeAttributeBoolean(u"date1904", workbook.date1904());
    xml.writeEndElement();

    xml.writeStartElement(u"bookViews");
    xml.writeStartElement(u"workbookView");
    xml.writeAttributeInteger(u"activeTab", workbook.activeSheetIndex());
    xml.writeAttributeBoolean(u"showHorizontalScroll",
                              workbook.optionsView().showHorizontalScrollBar);
    xml.writeAttributeBoolean(u"showVerticalScroll", workbook.optionsView().showVerticalScrollBar);
    xml.writeAttributeBoolean(u"showSheetTabs", workbook.optionsView().showSheetTabs);
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(u"sheets");
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        Sheet& sheet = workbook.sheet(i);
        xml.writeStartElement(u"sheet");
        xml.writeAttributeString(u"name", sheetName(sheet, i));
        // The id counts from 1 and matches the number in the part's file name: sheet 0 has sheetId
        // 1 and lives in sheet1.xml.
        xml.writeAttributeInteger(u"sheetId", i + 1);
        if (!sheet.visible())
            xml.writeAttributeString(u"state", std::string_view("hidden"));
        const std::string path = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        // The worksheet must be produced before the r:id attribute is written, because the id is
        // looked up in the list that this builder was given. The lookup uses the path with a
        // leading slash.
        WorksheetPartBuilder(writer(), relationships, path, sheet).produce();
        xml.writeAttributeString(u"r", u"id", std::nullopt,
                                 std::string_view(relationships.getIdByTarget("/" + path)));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(u"calcPr");
    xml.writeAttributeString(
        u"refMode", std::string_view(workbook.optionsView().r1c1References ? "R1C1" : "A1"));
    xml.writeEndElement();

    // The sheets fill the string and style registries, so these come last.
    SharedStringsPartBuilder(writer(), relationships).produce();
    StylesPartBuilder(writer(), relationships).produce();

    xml.writeEndElement();
    // This has to follow the sheets, strings and styles, since all of them were handed the list.
    writer().writeRelationshipsPart(XlsxWriter::relsPathOf(path()), relationships, true);
}

} // namespace wtarvel
