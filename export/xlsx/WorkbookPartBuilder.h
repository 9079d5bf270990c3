#pragma once

#include "export/xlsx/PartBuilder.h"

#include <string>

namespace wtarvel {

class Sheet;

// "xl/workbook.xml". While it writes its sheet list it produces every
// worksheet part, then the shared strings and the styles (which need what
// the worksheets registered), and finally its own relationships part.
class WorkbookPartBuilder : public PartBuilder {
  public:
    WorkbookPartBuilder(XlsxWriter& writer, RelationshipList& owner);

    // The sheet's caption; spreadsheet programs refuse a workbook with an
    // unnamed sheet, so an empty caption is written "Sheet" + position + 1.
    static std::u16string sheetName(const Sheet& sheet, int position);

  protected:
    void writeBody(XmlWriter& xml) override;
};

} // namespace wtarvel
