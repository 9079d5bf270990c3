#pragma once

#include "export/sheet/CellArea.h"
#include "export/xlsx/PartBuilder.h"
#include "export/xlsx/RelationshipList.h"

#include <string>

namespace wtarvel {

class Cell;
class Sheet;
struct CellStyle;

// "xl/worksheets/sheetN.xml": one sheet's view, sizes, rows and cells. It
// puts every style it refers to into the writer's cellStyles() and every
// text into its sharedStrings(), and writes the worksheet's own
// relationships part at the end.
class WorksheetPartBuilder : public PartBuilder {
  public:
    WorksheetPartBuilder(XlsxWriter& writer, RelationshipList& owner, std::string path,
                         const Sheet& sheet);

    // From A1 to the last column holding a cell and the last row, widened to
    // the merged areas; not yet clamped.
    static CellArea usedArea(const Sheet& sheet);
    // Right column at most 16383, bottom row at most 1048575.
    static CellArea clamped(CellArea area);

  protected:
    void writeBody(XmlWriter& xml) override;

  private:
    void writeSheetView(XmlWriter& xml);
    void writeSheetFormat(XmlWriter& xml);
    void writeColumns(XmlWriter& xml, const CellArea& used);
    void writeRows(XmlWriter& xml, const CellArea& used);
    void writeCell(XmlWriter& xml, int row, const Cell& cell);
    void writeMergedCells(XmlWriter& xml);
    void writePageSetup(XmlWriter& xml);
    int styleIndex(const CellStyle* style);

    const Sheet& sheet_;
    RelationshipList relationships_;
    // The last style looked up: neighbouring cells mostly share one.
    const CellStyle* lastStyle_ = nullptr;
    int lastStyleIndex_ = 0;
    std::u16string scratch_;
};

} // namespace wtarvel
