#pragma once

#include "export/sheet/CellArea.h"
#include "export/sheet/Pool.h"
#include "export/xlsx/PartBuilder.h"
#include "export/xlsx/RelationshipList.h"

#include <string>

namespace wtarvel {

class Cell;
class Sheet;
class SheetRow;
struct CellStyle;

// "xl/worksheets/sheetN.xml": one sheet's view, sizes, rows and cells. It
// puts every style it refers to into the writer's cellStyles() and every
// text into its sharedStrings(). The worksheet's own relationships part
// (it has none to list) goes into the package first, so that the worksheet
// can go in as it is written. Rows of a sheet with a row feed are written as
// the feed makes them and released once written.
class WorksheetPartBuilder : public PartBuilder {
  public:
    WorksheetPartBuilder(XlsxWriter& writer, RelationshipList& owner, std::string path,
                         Sheet& sheet);

    // From A1 to the last column holding a cell and the last row, widened to
    // the merged areas (as the row feed declares it, for a sheet with one);
    // not yet clamped.
    static CellArea usedArea(const Sheet& sheet);
    // Right column at most 16383, bottom row at most 1048575.
    static CellArea clamped(CellArea area);

  protected:
    void writeBody(XmlWriter& xml) override;
    bool writesNoOtherPart() const override { return true; }
    void producePartsBefore() override;

  private:
    void writeSheetView(XmlWriter& xml);
    void writeSheetFormat(XmlWriter& xml);
    void writeColumns(XmlWriter& xml, const CellArea& used);
    void writeRows(XmlWriter& xml, const CellArea& used);
    void writeRow(XmlWriter& xml, const SheetRow& row);
    void writeCell(XmlWriter& xml, int row, const Cell& cell);
    void writeMergedCells(XmlWriter& xml);
    void writePageSetup(XmlWriter& xml);
    int styleIndex(const PoolRef<CellStyle>& style);

    Sheet& sheet_;
    RelationshipList relationships_;
    // The last style looked up: neighbouring cells mostly share one.
    const CellStyle* lastStyle_ = nullptr;
    int lastStyleIndex_ = 0;
    std::u16string scratch_;
    // Rows mostly share one height: its text is made once.
    int heightPixels_ = -1;
    std::u16string heightText_;
};

} // namespace wtarvel
