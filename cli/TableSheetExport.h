#pragma once

#include "export/sheet/ExportCellStyle.h"

#include <string>

namespace wtarvel {
class SheetBuilder;
}

namespace wtarvel::cli {

class TableSource;

// Writes a table as the article grid's export writes the grid: the same
// sheet-building calls in the same order, with the looks of the grid's style
// sheet (cream background, blue header, two alternating row colours), its
// column widths and its row height.
class TableSheetExport {
  public:
    static constexpr int RowHeight = 19; // pixels, header and records alike

    static ExportCellStyle defaultLook();
    static ExportCellStyle headerLook();
    // Records at even positions (0, 2, ...: sheet rows 1, 3, ...) and odd ones.
    static ExportCellStyle evenRowLook();
    static ExportCellStyle oddRowLook();
    // In pixels: the grid's five columns as designed, then the sheet default.
    static int columnWidth(int column);

    // Names the sheet, registers the looks, sizes columns and rows, styles
    // the whole area with the default look, writes the header and the
    // records with their looks and commits. A text is a text cell, a null a
    // blank cell with its row's look.
    static void write(SheetBuilder& builder, const std::u16string& sheetName, TableSource& table);
};

} // namespace wtarvel::cli
