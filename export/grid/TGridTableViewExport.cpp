/*
 * Turns a table view into a list of positioned, styled items: the header first, then the records
 * in order, as data rows or as group rows with indent cells. The header pass has to run first,
 * because it fills the column patterns, the data width and the default row height that the rows
 * build on. y_ is the running top edge: the indent is laid out at the current y_, and the method
 * for the row's content moves it down afterwards. Looks become style numbers through
 * registerStyle, and the items carry those numbers.
 */
#include "export/grid/TGridTableViewExport.h"

#include "base/ProgressReporter.h"

#include <algorithm>
#include <limits>

namespace wtarvel {

namespace {

// The order is that of the arrays from gridLineSides, so sides[Bottom] is the fourth flag.
enum Side { Left, Top, Right, Bottom };

// An empty text is blank too, since all_of holds on an empty range; a tab counts as text.
bool isBlank(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

PixelRect moved(PixelRect rect, int dx, int dy) {
    return PixelRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

} // namespace

void TGridTableViewExport::layOut() {
    layOutHeader();
    const std::size_t columns = patterns().size();
    // Room for every row at once, as the layout will need it.
    items().reserve(records().size());
    // One unfilled slot for each pattern, so no look remembered from an earlier layout can match.
    cellLooks_.assign(columns, {});
    cellStyles_.reserve(columns);
    const ProgressStage stage(progress(), static_cast<int>(records().size()));
    for (const int viewRow : records()) {
        layOutRow(viewRow);
        progress().advance();
    }
    cellLooks_.clear();
}

std::array<bool, 4> TGridTableViewExport::gridLineSides() const {
    switch (grid().gridLines()) {
    case GridLines::Both:
        return {true, true, true, true};
    case GridLines::Vertical:
        return {true, false, true, false};
    case GridLines::Horizontal:
        return {false, true, false, true};
    case GridLines::None:
        break;
    }
    return {false, false, false, false};
}

void TGridTableViewExport::layOutHeader() {
    ExportGridView& view = grid();
    const int columns = view.columnCount();
    int headerTop = std::numeric_limits<int>::max();
    for (int column = 0; column < columns; ++column)
        headerTop = std::min(headerTop, view.headerBounds(column).top);
    y_ = 0;
    // Lifts the highest header to the top of the sheet: a top of 30 gives -30. Without columns
    // headerTop is still the largest int and must not be used.
    const int dy = columns > 0 ? y_ - headerTop : 0;
    // The view's first column starts at x 0 whatever the scrolling, and the
    // record indicator is left out.
    const int dx = view.horizontalScroll() - view.indicatorWidth();
    const bool shown = view.headerShown();
    const GridSystemColors system = view.systemColors();
    int bottom = 0;
    for (int column = 0; column < columns; ++column) {
        const PixelRect bounds = moved(view.headerBounds(column), dx, dy);
        std::u16string caption = view.caption(column);
        if (isBlank(caption))
            caption = view.alternateCaption(column);
        const int style =
            registerStyle(cellLook(view.headerLook(column), view.headerAlignment(column),
                                   {true, true, true, true}, system.buttonShadow));
        ExportItem item;
        item.kind = ExportItem::Kind::Header;
        // A hidden header still gives items, with empty bounds, while the pattern below keeps the
        // real rectangle: the data cells need the column's place and width either way.
        item.bounds = shown ? bounds : PixelRect{};
        item.hidden = !shown;
        item.column = column;
        item.text = std::move(caption);
        item.style = style;
        adapter().addBounds(item.bounds);
        items().add(std::move(item));
        patterns().push_back(ColumnPattern{column, bounds});
        bottom = std::max(bottom, bounds.bottom);
    }
    // Taken from the real bounds even when the header is hidden, as the patterns are measured in
    // it. Only y_ goes back to 0 then, so the first record starts at the top.
    const int headerHeight = bottom;
    y_ = shown ? bottom : 0;

    int smallestTop = std::numeric_limits<int>::max();
    for (const ColumnPattern& pattern : patterns())
        smallestTop = std::min(smallestTop, pattern.bounds.top);
    dataWidth_ = 0;
    for (ColumnPattern& pattern : patterns()) {
        pattern.bounds.top = std::clamp(pattern.bounds.top - smallestTop, 0, headerHeight);
        pattern.bounds.bottom = std::clamp(pattern.bounds.bottom - smallestTop, 0, headerHeight);
        dataWidth_ = std::max(dataWidth_, pattern.bounds.right);
    }
    // Handed to dataCellBounds together with the pattern bounds, so it has to be the height those
    // were measured in.
    setDefaultRowHeight(headerHeight > 0 ? headerHeight : view.dataRowHeight());
}

void TGridTableViewExport::layOutRow(int viewRow) {
    const GridRow row = grid().row(viewRow);
    const int indentEnd = layOutIndent(row);
    if (row.isGroup)
        layOutGroupRow(viewRow, row, indentEnd);
    else
        layOutDataRow(viewRow, indentEnd);
}

int TGridTableViewExport::layOutIndent(const GridRow& row) {
    // A group row has a cell at its own level, a data row only for the groups above it: a record
    // at level 1 gives 0 and one cell, an ungrouped one at level 0 gives -1 and none.
    const int level = row.isGroup ? row.level : row.level - 1;
    if (level < 0)
        return 0;
    ExportGridView& view = grid();
    const int indent = view.levelIndent();
    const int height = row.isGroup ? view.groupRowHeight() : view.dataRowHeight();
    // The group row at that level: the row itself, or a data row's group.
    const GridRow ancestor = row.isGroup ? row : view.row(row.parent);
    std::array<bool, 4> sides = gridLineSides();
    // No bottom line where more of the same follows: the group has a later sibling, or the group
    // row is open.
    if (!ancestor.lastOfSiblings || (row.isGroup && row.expanded))
        sides[Bottom] = false;
    const Color lineColor = gridLineColor();
    // From the innermost level to the left edge: with an indent of 20 and level 1, the cells are
    // 20 to 40, then 0 to 20, and the content starts at 40.
    for (int i = level; i >= 0; --i) {
        ExportItem item;
        item.kind = ExportItem::Kind::Text;
        item.bounds = PixelRect{i * indent, y_, (i + 1) * indent, y_ + height};
        item.recordTop = y_;
        if (row.isGroup && i == level) {
            ExportCellStyle look = templateLook();
            look.brushBkColor = view.systemColors().buttonFace;
            setBorders(look, sides, lineColor);
            item.text = row.expanded ? u"-" : u"+";
            item.style = registerStyle(look);
        } else {
            std::array<bool, 4> groupSides = sides;
            // The expander cell alone may have a top line; the cells left of it and those beside
            // data rows do without.
            groupSides[Top] = false;
            item.style = registerStyle(
                cellLook(view.groupLook(i), TextAlignment::catLeft, groupSides, lineColor));
        }
        adapter().addBounds(item.bounds);
        items().add(std::move(item));
    }
    return (level + 1) * indent;
}

void TGridTableViewExport::layOutGroupRow(int viewRow, const GridRow& row, int indentEnd) {
    ExportGridView& view = grid();
    const int height = view.groupRowHeight();
    // The maximum keeps the width from turning negative when the indent reaches past the last
    // column.
    const PixelRect bounds{indentEnd, y_, std::max(dataWidth_, indentEnd), y_ + height};
    const std::array<bool, 4> sides = gridLineSides();
    const int style = registerStyle(
        cellLook(view.groupLook(row.level), TextAlignment::catLeft, sides, gridLineColor()));

    ExportItem background;
    background.kind = ExportItem::Kind::Background;
    background.bounds = bounds;
    background.recordTop = y_;
    background.style = style;
    background.borders = sides;
    background.borderColor = view.systemColors().buttonShadow;
    adapter().addBounds(bounds);
    items().add(std::move(background));

    ExportItem text;
    text.kind = ExportItem::Kind::Text;
    text.bounds = bounds;
    text.recordTop = y_;
    text.style = style;
    text.text = view.groupText(viewRow);
    adapter().addBounds(bounds);
    items().add(std::move(text));
    y_ += height;
}

void TGridTableViewExport::layOutDataRow(int viewRow, int indentEnd) {
    ExportGridView& view = grid();
    const ExportItems::DataRow place{viewRow, y_, view.dataRowHeight(), indentEnd};
    const std::array<bool, 4> sides = gridLineSides();
    const Color lineColor = gridLineColor();
    cellStyles_.clear();
    for (std::size_t i = 0; i < patterns().size(); ++i) {
        const ColumnPattern& pattern = patterns()[i];
        // A million rows share a handful of looks: a look is built anew only
        // when the grid gives the column another one.
        CachedLook& cached = cellLooks_[i];
        const GridCellLook& look = view.contentLook(viewRow, pattern.column);
        // The alignment depends on the column alone, so the look is all that needs comparing.
        if (!cached.valid || !(cached.look == look)) {
            cached.look = look;
            cached.style = cellLook(look, view.alignment(pattern.column), sides, lineColor);
            cached.valid = true;
        }
        // Done on a cache hit as well, so cellStyles_ matches patterns() index by index.
        cellStyles_.push_back(registerStyle(cached.style));
        adapter().addBounds(ExportItems::dataCellBounds(pattern.bounds, defaultRowHeight(), place));
    }
    items().addDataRow(place, cellStyles_);
    y_ += place.height;
}

} // namespace wtarvel
