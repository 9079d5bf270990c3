#pragma once

#include "export/sheet/ExportProvider.h"

#include <string>
#include <vector>

namespace wtarvel {

// An export target that writes nothing and records every call as one line,
// so that a test can assert the grid export's calls one by one:
//   "setName Articole_15.04"           "setDefaultStyle"
//   "registerStyle 1" (the index it returned; equal looks share one)
//   "setRange 5 3"                     "setColumnWidth 0 387"
//   "setRowHeight 0 19"                "setCellStyle 0 0 0" (column row index)
//   "setCellStyle 0 1 5 2 2" (area left top right bottom, index)
//   "setCellValue 0 1 text:abc" | "null" | "empty" | "<kind>:<text>" for other
//   values, followed by " format:<f> kind:<k>" when a format or kind is given
//   "setGridLines 1"                   "commit"
class RecordingExportProvider : public ExportProvider {
  public:
    const std::vector<std::string>& calls() const { return calls_; }
    // The looks registered, by index.
    const std::vector<ExportCellStyle>& looks() const { return looks_; }
    const ExportCellStyle& defaultLook() const { return default_; }

    void setName(const std::u16string& name) override;
    void setDefaultStyle(const ExportCellStyle& style) override;
    int registerStyle(const ExportCellStyle& style) override;
    ExportCellStyle getStyle(int index) const override;
    void setRange(int columnCount, int rowCount, bool visible) override;
    void setColumnWidth(int column, int pixels) override;
    void setRowHeight(int row, int pixels) override;
    void setCellValue(int column, int row, const Value& value, const std::u16string& displayFormat,
                      DisplayFormatKind kind) override;
    void setCellText(int column, int row, std::u16string_view text) override;
    void setCellStyle(int column, int row, int styleIndex) override;
    void setCellStyle(const CellRect& area, int styleIndex) override;
    void setGridLines(bool on) override;
    // Has a row feed make every row, then records the commit.
    void commit(ProgressReporter* progress, const std::function<void(Workbook&)>& handler,
                SheetRowFeed* rows) override;

  private:
    void record(std::string line) { calls_.push_back(std::move(line)); }

    std::vector<std::string> calls_;
    std::vector<ExportCellStyle> looks_;
    ExportCellStyle default_;
};

// Equal looks as the export compares them (the reference aside).
bool sameLook(const ExportCellStyle& a, const ExportCellStyle& b);

// The calls that export a grid without grouping, each grid cell one sheet
// cell, with the looks 0 (default), 1 (header), 2 and 3 (rows by position):
// the looks registered, the column sizes, the grid lines, then row by row
// its size, the default look on each of its cells and its cells one by
// one, and the commit.
// cells[0] holds the header's values, the others the rows', as the
// recording writes them ("text:abc", "null").
std::vector<std::string> flatGridCalls(const std::string& sheetName, const std::vector<int>& widths,
                                       int headerHeight, int rowHeight,
                                       const std::vector<std::vector<std::string>>& cells);

} // namespace wtarvel
