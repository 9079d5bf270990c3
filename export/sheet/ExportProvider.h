#pragma once

#include "export/sheet/CellRect.h"
#include "export/sheet/ExportCellStyle.h"
#include "export/sheet/Value.h"

#include <functional>
#include <string>
#include <string_view>

namespace wtarvel {

class ProgressReporter;
class SheetRowFeed;
class Workbook;

// How SetCellValue reads its display format.
enum class DisplayFormatKind { NotGiven = 0, Number = 1, DateTime = 2 };

// An export target as the grid export drives it: the sheet-building
// operations, in pixels and logical cell indexes. The XLSX target
// (SheetBuilder) is the one the program has; tests record the calls.
class ExportProvider {
  public:
    virtual ~ExportProvider() = default;

    virtual void setName(const std::u16string& name) = 0;
    virtual void setDefaultStyle(const ExportCellStyle& style) = 0;
    // The index of the look; equal looks share one index.
    virtual int registerStyle(const ExportCellStyle& style) = 0;
    virtual ExportCellStyle getStyle(int index) const = 0;
    virtual void setRange(int columnCount, int rowCount, bool visible) = 0;
    virtual void setColumnWidth(int column, int pixels) = 0;
    virtual void setRowHeight(int row, int pixels) = 0;
    virtual void setCellValue(int column, int row, const Value& value,
                              const std::u16string& displayFormat = {},
                              DisplayFormatKind kind = DisplayFormatKind::NotGiven) = 0;
    // The same for a text value, without building a Value for it.
    virtual void setCellText(int column, int row, std::u16string_view text) = 0;
    virtual void setCellStyle(int column, int row, int styleIndex) = 0;
    // Merges an area of more than one cell and styles each of its cells.
    virtual void setCellStyle(const CellRect& area, int styleIndex) = 0;
    virtual void setGridLines(bool on) = 0;
    // Writes the workbook; the handler (when given) sees it first. With a
    // row feed, the rows are made while the workbook is written: the feed
    // calls the operations above for them.
    virtual void commit(ProgressReporter* progress = nullptr,
                        const std::function<void(Workbook&)>& handler = {},
                        SheetRowFeed* rows = nullptr) = 0;
};

} // namespace wtarvel
