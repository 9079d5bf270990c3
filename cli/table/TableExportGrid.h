#pragma once

#include "export/grid/ExportGridView.h"
#include "labels/GridExportLooks.h"

#include <optional>
#include <string_view>
#include <vector>

namespace wtarvel::cli {

class TableSource;

// A table shown the way the article grid shows its articles, without a
// window, as the grid export reads it: a flat table view (no grouping) whose
// header holds the table's captions, every column with the mask editor (a
// text is exported as that text, an empty one included; a null is a blank
// cell), the article grid's designed column widths (the sheet's default for
// columns beyond the article columns) and row height, and the looks given,
// which are the article grid's (GridExportLooks of articleGridStyleSheet()).
// Rows are read from the source as the export asks for them.
class TableExportGrid : public ExportGridView {
  public:
    TableExportGrid(TableSource& table, GridExportLooks looks);

    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    void beginExport() override {}
    void endExport() override {}
    GridSystemColors systemColors() const override { return looks_.systemColors(); }

    int columnCount() const override { return columnCount_; }
    PixelRect headerBounds(int column) const override;
    std::u16string caption(int column) const override;
    // A caption of spaces stays as it is.
    std::u16string alternateCaption(int column) const override { return caption(column); }
    const GridCellLook& headerLook(int) const override { return looks_.header(); }
    int indicatorWidth() const override { return 0; }
    int horizontalScroll() const override { return 0; }
    GridEditorKind editorKind(int) const override { return GridEditorKind::Mask; }

    void expandAllGroups() override {}
    int rowCount() const override { return rowCount_; }
    GridRow row(int viewRow) const override;
    Value value(int viewRow, int column) const override;
    std::u16string displayText(int viewRow, int column) const override;
    std::u16string groupText(int) const override { return {}; }
    int dataRowHeight() const override;
    int groupRowHeight() const override;
    int levelIndent() const override;

    const GridCellLook& defaultLook() const override { return looks_.defaultLook(); }
    const GridCellLook& contentLook(int viewRow, int) const override {
        return looks_.content(viewRow);
    }
    const GridCellLook& groupLook(int) const override { return looks_.group(); }

  private:
    const std::optional<std::u16string_view>& cell(int viewRow, int column) const;

    TableSource& table_;
    GridExportLooks looks_;
    int columnCount_;
    int rowCount_;
    std::vector<int> columnLeft_; // and the right edge of the last column
    bool enabled_ = true;
    // The row read last: the export asks for a row's cells one after another.
    mutable int readRow_ = -1;
    mutable std::vector<std::optional<std::u16string_view>> values_;
};

} // namespace wtarvel::cli
