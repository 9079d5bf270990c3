#pragma once

#include "export/grid/ExportGridView.h"
#include "grid/GridLooks.h"
#include "grid/GridViewEngine.h"
#include "grid/RecordSource.h"

#include <functional>
#include <string>
#include <vector>

namespace wtarvel {

// A grid over the view engine as the export reads it: rows in view order,
// values, texts and looks come from the engine, the record source and the
// grid's looks; the header's geometry and the grid's state are the
// subclass's (the window's widgets, or a designed layout when headless).
class EngineExportGrid : public ExportGridView {
  public:
    struct Column {
        std::u16string caption;
        GridEditorKind editor = GridEditorKind::Mask;
    };

    // How the engine's groups are all expanded, for the export: by whoever
    // owns the engine, which may tell others.
    using ExpandAll = std::function<void()>;

    // columns: every column of the source, by index. shownColumns: the
    // source columns the header shows, in display order.
    EngineExportGrid(const GridViewEngine& view, ExpandAll expandAll, const RecordSource& cells,
                     std::vector<Column> columns, std::vector<int> shownColumns, GridLooks looks);

    // The source columns a grid shows for a view: those not grouped by, in
    // order; when every column is grouped, the last grouping column, so that
    // the rows keep a cell to show their text in.
    static std::vector<int> shownColumns(const GridViewEngine& view);

    int columnCount() const override;
    std::u16string caption(int column) const override;
    const GridCellLook& headerLook(int column) const override;
    GridEditorKind editorKind(int column) const override;
    GridSystemColors systemColors() const override;

    void expandAllGroups() override;
    int rowCount() const override;
    GridRow row(int viewRow) const override;
    Value value(int viewRow, int column) const override;
    std::u16string displayText(int viewRow, int column) const override;
    std::u16string groupText(int viewRow) const override;

    const GridCellLook& defaultLook() const override;
    const GridCellLook& contentLook(int viewRow, int column) const override;
    const GridCellLook& groupLook(int level) const override;

  protected:
    const GridViewEngine& view() const { return view_; }
    int sourceColumn(int column) const;

  private:
    CellText cell(int viewRow, int column) const;

    const GridViewEngine& view_;
    ExpandAll expandAll_;
    const RecordSource& cells_;
    std::vector<Column> columns_;
    std::vector<int> shown_;
    GridLooks looks_;
};

// The same grid laid out as designed, without a window: the shown columns
// side by side from the grouping indent on, with the designed widths, header, data and group rows
// of the designed height, no record indicator, no scrolling. Its state calls change nothing.
class DesignedExportGrid : public EngineExportGrid {
  public:
    DesignedExportGrid(const GridViewEngine& view, ExpandAll expandAll, const RecordSource& cells,
                       std::vector<Column> columns, GridLooks looks, GridDesign design);

    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    void beginExport() override {}
    void endExport() override {}

    PixelRect headerBounds(int column) const override;
    int indicatorWidth() const override { return 0; }
    int horizontalScroll() const override { return 0; }
    int dataRowHeight() const override;
    int groupRowHeight() const override;
    int levelIndent() const override;

  private:
    GridDesign design_;
    bool enabled_ = true;
};

} // namespace wtarvel
