#pragma once

#include "export/sheet/CellArea.h"
#include "export/sheet/CellArena.h"
#include "export/sheet/CellPosition.h"
#include "export/sheet/LargeBlockAllocator.h"
#include "export/sheet/SheetColumn.h"
#include "export/sheet/SheetRow.h"

#include <map>
#include <string>
#include <vector>

namespace wtarvel {

class Cell;
class SheetRowFeed;
class Workbook;

// The one table sheet of an export workbook: sparse columns and rows (each row
// with its cells), merged areas, frozen panes and the sheet's view settings.
// Columns, rows and cells are created on first use and kept in ascending
// index order.
class Sheet {
  public:
    static constexpr int DefaultColumnWidth = 85; // pixels
    static constexpr int DefaultRowHeight = 20;   // pixels
    static constexpr int MaxCaptionLength = 31;

    Sheet(Workbook& workbook, std::u16string caption);
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    Workbook& workbook() const { return *workbook_; }

    // The sheet name.
    const std::u16string& caption() const { return caption_; }
    // Takes the caption as given unless it equals the current one ignoring
    // letter case; a change marks the workbook modified.
    void setCaption(const std::u16string& caption);
    // The name cleaned for a sheet: each character with code 0 or 3 and each
    // of * / : ? [ \ ] becomes a space, at most the first 31 characters are
    // kept (30 when the 31st would split a surrogate pair), and apostrophes
    // opening or closing what remains are dropped.
    static std::u16string normalizedName(const std::u16string& name);

    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    const std::map<int, SheetColumn>& columns() const { return columns_; }
    SheetColumn& column(int index); // created on first use
    const SheetColumn* findColumn(int index) const;

    using RowList = std::vector<SheetRow, LargeBlockAllocator<SheetRow>>;

    // In ascending index order.
    const RowList& rows() const { return rows_; }
    // Created on first use. Creating a row may move the other rows, so a
    // reference to a row lasts until the next row is created.
    SheetRow& row(int index);
    const SheetRow* findRow(int index) const;
    // Destroys every row with its cells, their room kept for the next rows;
    // what the sheet holds apart from rows stays, and so do the texts the
    // cells held in the workbook's string table (see keepUnreferenced()).
    void releaseRows();

    // Where the rows come from while the sheet is written, when they are
    // made as it goes (null: the rows the sheet holds are all there is).
    // The feed stays the caller's.
    SheetRowFeed* rowFeed() const { return rowFeed_; }
    void setRowFeed(SheetRowFeed* feed) { rowFeed_ = feed; }

    // The cell, created (blank, in the default cell style) with its row on
    // first use. Creating a cell may move the other cells of its row.
    Cell& cell(int column, int row);
    // How many cells a row will likely get: a row's cells are given that
    // much room at once. 0 (the initial value) leaves it to the row.
    // How many rows the sheet will likely get: room for them is made at
    // once (for at most as many as a spreadsheet holds).
    void setRowCountHint(int count);
    void setCellsPerRowHint(int count) {
        cellsPerRowHint_ = count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    const Cell* findCell(int column, int row) const;

    // Areas of more than one cell, in the order added; a one-cell area is
    // not stored.
    const std::vector<MergedArea>& mergedCells() const { return mergedCells_; }
    // Adds an area of more than one cell. Spreadsheet programs refuse a
    // whole workbook whose merged areas overlap, so an area that intersects
    // one added before (the same area again included) is dropped and the
    // earlier one stays.
    void addMergedArea(const MergedArea& area);

    // -1: nothing frozen; n >= 0 freezes the columns (rows) 0 to n.
    int frozenColumn() const { return frozenColumn_; }
    int frozenRow() const { return frozenRow_; }
    void setFrozenPanes(int column, int row);

    // Sizes of columns and rows without a size of their own, in pixels.
    int defaultColumnWidth() const { return defaultColumnWidth_; }
    void setDefaultColumnWidth(int pixels) { defaultColumnWidth_ = pixels; }
    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int pixels) { defaultRowHeight_ = pixels; }

    // Percent; 100 unless set.
    int zoomFactor() const { return zoomFactor_; }
    void setZoomFactor(int percent) { zoomFactor_ = percent; }

    // The selected areas and the focused cell; A1 alone unless set.
    const std::vector<CellArea>& selection() const { return selection_; }
    CellPosition focusedCell() const { return focusedCell_; }
    void setSelection(std::vector<CellArea> areas, CellPosition focusedCell);

    // Where outline group buttons sit: after (below / right of) their group.
    bool outlineSummaryBelow() const { return true; }
    bool outlineSummaryRight() const { return true; }

  private:
    Workbook* workbook_;
    std::u16string caption_;
    bool visible_ = true;
    std::map<int, SheetColumn> columns_;
    // A sheet may have a million rows, met in order, each many times: a
    // sorted array (rows are never removed) with the position of the row met
    // last. The cells of the rows take their room from the arena, which
    // therefore goes after them.
    CellArena cellArena_;
    RowList rows_;
    std::size_t lastRow_ = 0;
    std::size_t cellsPerRowHint_ = 0;
    SheetRowFeed* rowFeed_ = nullptr;
    std::vector<MergedArea> mergedCells_;
    // The merged areas by their top row, and the most rows one spans: the
    // areas an area may intersect start at most that many rows above it.
    std::multimap<int, std::size_t> mergedByTop_;
    int tallestMerge_ = 1;
    int frozenColumn_ = -1;
    int frozenRow_ = -1;
    int defaultColumnWidth_ = DefaultColumnWidth;
    int defaultRowHeight_ = DefaultRowHeight;
    int zoomFactor_ = 100;
    std::vector<CellArea> selection_{CellArea{}};
    CellPosition focusedCell_;
};

} // namespace wtarvel
