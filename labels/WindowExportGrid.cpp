#include "labels/WindowExportGrid.h"

#include "grid/widgets/GridHeaderView.h"
#include "grid/widgets/GridTreeView.h"
#include "labels/ArticleExportGrid.h"
#include "labels/ArticleList.h"
#include "labels/GridExportLooks.h"

#include <algorithm>

namespace wtarvel {

namespace {

// The shown sections (logical indexes, the list's columns) in visual order.
std::vector<int> shownSections(const QHeaderView& header) {
    std::vector<int> shown;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            shown.push_back(logical);
    }
    return shown;
}

} // namespace

WindowExportGrid::WindowExportGrid(ArticleList& list, QWidget& grid, GridTreeView& rows,
                                   const GridStyleSheet& styleSheet)
    : EngineExportGrid(
          list.view(), [&list] { list.expandAll(); }, list.cells(), articleExportColumns(list),
          shownSections(*rows.header()), GridExportLooks(styleSheet)),
      grid_(grid), rows_(rows) {}

bool WindowExportGrid::isEnabled() const {
    // The grid's own state, whatever the window's.
    return grid_.isEnabledTo(grid_.parentWidget());
}

void WindowExportGrid::setEnabled(bool enabled) {
    grid_.setEnabled(enabled);
}

void WindowExportGrid::beginExport() {
    grid_.setUpdatesEnabled(false);
}

void WindowExportGrid::endExport() {
    grid_.setUpdatesEnabled(true);
}

PixelRect WindowExportGrid::headerBounds(int column) const {
    const QHeaderView* header = rows_.header();
    const int section = sourceColumn(column);
    PixelRect bounds;
    bounds.left = header->sectionViewportPosition(section) + indicatorWidth();
    bounds.right = bounds.left + header->sectionSize(section);
    bounds.bottom = header->height();
    // The tree indents the first column's content by the grouping levels;
    // in the export the header cells start after that indent area.
    const int levels = int(view().grouping().size());
    if (column == 0 && levels > 0)
        bounds.left =
            std::min(bounds.right, levels * levelIndent() - horizontalScroll() + indicatorWidth());
    return bounds;
}

int WindowExportGrid::indicatorWidth() const {
    return GridTreeView::indicatorWidth();
}

int WindowExportGrid::horizontalScroll() const {
    return rows_.header()->offset();
}

int WindowExportGrid::dataRowHeight() const {
    // Rows are all as high as the first one the tree lays out.
    const GridTreeView* tree = &rows_;
    const QAbstractItemModel* model = tree->model();
    const std::vector<int> shown = shownSections(*tree->header());
    if (!shown.empty() && model->rowCount() > 0) {
        const int height = tree->visualRect(model->index(0, shown.front())).height();
        if (height > 0)
            return height;
    }
    return std::max(1, tree->sizeHintForRow(0));
}

int WindowExportGrid::groupRowHeight() const {
    return dataRowHeight();
}

int WindowExportGrid::levelIndent() const {
    return rows_.indentation();
}

} // namespace wtarvel
