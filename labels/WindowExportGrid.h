#pragma once

#include "grid/EngineExportGrid.h"

class QWidget;

namespace wtarvel {

class ArticleList;
class GridStyleSheet;
class GridTreeView;

// The article window's grid as the operator sees it, for the export: the
// header's shown sections in their visual order (grouped columns are hidden
// sections), their current pixel rectangles in the grid's own coordinates
// (the record indicator left of them, moved by horizontal scrolling), the
// tree's row height and indentation, and the grid widget's state. While
// grouped, the first shown section starts after the indent area of one
// level indent per grouping level, where the tree indents its rows. Rows,
// values and looks come from the list and the style sheet. Made for
// one export; the widgets and the model must outlive it.
class WindowExportGrid : public EngineExportGrid {
  public:
    // grid: the widget around the rows (group-by box, rows, navigator);
    // rows: the tree view of the list's model inside it, which hears of the
    // groups the export expands.
    WindowExportGrid(ArticleList& list, QWidget& grid, GridTreeView& rows,
                     const GridStyleSheet& styleSheet);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    // The grid stops repainting; the rest of the window does not.
    void beginExport() override;
    void endExport() override;

    PixelRect headerBounds(int column) const override;
    int indicatorWidth() const override;
    int horizontalScroll() const override;
    int dataRowHeight() const override;
    int groupRowHeight() const override;
    int levelIndent() const override;

  private:
    QWidget& grid_;
    GridTreeView& rows_;
};

} // namespace wtarvel
