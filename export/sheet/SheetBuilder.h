#pragma once

#include "export/sheet/CellRect.h"
#include "export/sheet/CellStyle.h"
#include "export/sheet/ExportCellStyle.h"
#include "export/sheet/ExportProvider.h"
#include "export/sheet/Pool.h"
#include "export/sheet/Value.h"
#include "export/sheet/Workbook.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

class Cell;
class ProgressReporter;
class Sheet;
class WorkbookEnvironment;
class WorkbookWriter;

// The XLSX export target (TXlsxExportProvider, export type 8): fills a
// one-sheet Workbook through the sheet-building operations of the grid
// export and hands it to a WorkbookWriter on commit(). Column and row
// arguments are logical cell indexes; they are not validated.
class SheetBuilder : public ExportProvider {
  public:
    static constexpr int ExportType = 8;
    static constexpr std::u16string_view DisplayName = u"Export to MS Excel 2007 (*.xlsx)";
    // What the builder makes of TextAlignmentVert::atvDefault.
    static constexpr VerticalAlignment DefaultVerticalAlignment = VerticalAlignment::ssavTop;

    // Creates the workbook with its one sheet, in batch-update state, with
    // cell auto height off and the blank cell A1. The writer (bound to the
    // output stream) and the environment stay the caller's and must outlive
    // the builder.
    SheetBuilder(WorkbookWriter& writer, const WorkbookEnvironment& environment);
    SheetBuilder(const SheetBuilder&) = delete;
    SheetBuilder& operator=(const SheetBuilder&) = delete;
    ~SheetBuilder() override;

    Workbook& workbook() { return workbook_; }
    const Workbook& workbook() const { return workbook_; }
    Sheet& sheet() { return workbook_.sheet(0); }
    const Sheet& sheet() const { return workbook_.sheet(0); }

    // The sheet name, normalised (see Sheet::normalizedName); a name equal to
    // the current one ignoring case changes nothing.
    void setName(const std::u16string& name) override;

    // Gives the workbook's default cell style object the record's look, in
    // place, unless the look is that object already.
    void setDefaultStyle(const ExportCellStyle& style) override;
    // The index (from 0, in order of registration) of the record's look;
    // equal looks share one index.
    int registerStyle(const ExportCellStyle& style) override;
    // A copy of a registered record with its reference filled; an index
    // outside the registered list raises ArgumentOutOfRangeError.
    ExportCellStyle getStyle(int index) const override;
    int registeredStyleCount() const { return static_cast<int>(registered_.size()); }

    // Makes room at once for the rows and cells announced; what the
    // workbook holds does not change.
    void setRange(int columnCount, int rowCount, bool visible) override;
    void setColumnWidth(int column, int pixels) override;
    void setRowHeight(int row, int pixels) override;

    // Stores the value in the cell (creating it) and may set its number
    // format: text stays text; currency takes the predefined currency format;
    // dates and time stamps become day counts as spreadsheets count them; the
    // display format (converted as its kind says) or, for a date without one,
    // a default date format becomes the cell's number format.
    void setCellValue(int column, int row, const Value& value,
                      const std::u16string& displayFormat = {},
                      DisplayFormatKind kind = DisplayFormatKind::NotGiven) override;
    // The same for a text value, which is stored as it is (the text is
    // copied only when the table has no equal string yet).
    void setCellValue(int column, int row, std::u16string_view text);
    void setCellText(int column, int row, std::u16string_view text) override {
        setCellValue(column, row, text);
    }
    // Gives the cell the registered style, keeping its number format.
    void setCellStyle(int column, int row, int styleIndex) override;
    // Merges the area when it spans more than one cell, then styles every
    // cell of it, column by column, top to bottom.
    void setCellStyle(const CellRect& area, int styleIndex) override;
    void setGridLines(bool on) override;
    // -1 for none; n >= 0 freezes columns (rows) 0 to n.
    void freezePanes(int frozenColumn, int frozenRow);
    // The format code of a cell's number format (of the default cell style
    // for a cell that does not exist).
    std::u16string getFormatCode(int column, int row) const;

    // Hands the finished workbook to the handler (when given), ends the
    // batch-update state and writes the workbook through the writer inside a
    // progress stage of 100 steps, which is closed also when writing fails.
    // The row feed (when given) makes the sheet's rows while it is written.
    // Errors of the writer and the feed pass unchanged.
    void commit(ProgressReporter* progress = nullptr,
                const std::function<void(Workbook&)>& handler = {},
                SheetRowFeed* rows = nullptr) override;

    // The interned cell style for a record's look (as registerStyle() and
    // setDefaultStyle() build it).
    PoolRef<CellStyle> makeCellStyle(const ExportCellStyle& style);

  private:
    const ExportCellStyle& registered(int index) const;
    void storeDate(Cell& cell, double days);
    void storeDecimal(Cell& cell, const Decimal& value);
    void setCurrency(Cell& cell, std::int64_t scaled);
    // Gives the cell a copy of its style with the number format for the code;
    // an empty code or the cell's current code changes nothing.
    void setFormatCode(Cell& cell, const std::u16string& code);

    WorkbookWriter* writer_;
    Workbook workbook_;
    std::vector<ExportCellStyle> registered_;
    // The look registered last (without its reference) and its index; -1:
    // none.
    ExportCellStyle lastLook_;
    int lastRegistered_ = -1;
};

} // namespace wtarvel
