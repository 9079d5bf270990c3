#include "grid/EngineExportGrid.h"

#include <QString>
#include <algorithm>

namespace wtarvel {

namespace {

std::u16string utf16(CellText text) {
    if (text.isNull || text.utf8.empty())
        return {};
    const QString converted =
        QString::fromUtf8(text.utf8.data(), static_cast<qsizetype>(text.utf8.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(converted.utf16()),
                          static_cast<std::size_t>(converted.size()));
}

} // namespace

EngineExportGrid::EngineExportGrid(const GridViewEngine& view, ExpandAll expandAll,
                                   const RecordSource& cells, std::vector<Column> columns,
                                   std::vector<int> shownColumns, GridLooks looks)
    : view_(view), expandAll_(std::move(expandAll)), cells_(cells), columns_(std::move(columns)),
      shown_(std::move(shownColumns)), looks_(std::move(looks)) {}

std::vector<int> EngineExportGrid::shownColumns(const GridViewEngine& view) {
    std::vector<int> shown;
    const std::vector<int>& grouping = view.grouping();
    for (int column = 0; column < view.columnCount(); ++column) {
        if (std::find(grouping.begin(), grouping.end(), column) == grouping.end())
            shown.push_back(column);
    }
    if (shown.empty() && !grouping.empty())
        shown.push_back(grouping.back());
    return shown;
}

int EngineExportGrid::sourceColumn(int column) const {
    return shown_.at(static_cast<std::size_t>(column));
}

int EngineExportGrid::columnCount() const {
    return static_cast<int>(shown_.size());
}

std::u16string EngineExportGrid::caption(int column) const {
    return columns_.at(static_cast<std::size_t>(sourceColumn(column))).caption;
}

const GridCellLook& EngineExportGrid::headerLook(int) const {
    return looks_.header();
}

GridEditorKind EngineExportGrid::editorKind(int column) const {
    return columns_.at(static_cast<std::size_t>(sourceColumn(column))).editor;
}

GridSystemColors EngineExportGrid::systemColors() const {
    return looks_.systemColors();
}

void EngineExportGrid::expandAllGroups() {
    if (view_.grouping().empty())
        return;
    expandAll_();
}

int EngineExportGrid::rowCount() const {
    return view_.rowCount();
}

GridRow EngineExportGrid::row(int viewRow) const {
    const GridViewEngine::Row viewed = view_.row(viewRow);
    const std::vector<GridViewEngine::Group>& groups = view_.groups();
    GridRow row;
    if (viewed.isGroup()) {
        const GridViewEngine::Group& group = groups[static_cast<std::size_t>(viewed.group)];
        row.isGroup = true;
        row.level = group.level;
        row.parent = group.parent >= 0 ? view_.viewRowOfGroup(group.parent) : -1;
        row.expanded = group.expanded;
        row.lastOfSiblings = group.lastOfSiblings;
        return row;
    }
    row.level = static_cast<int>(view_.grouping().size());
    const int position = view_.filteredPosition(viewed.record);
    const int group = view_.groupOfRecord(viewed.record);
    if (group >= 0) {
        const GridViewEngine::Group& parent = groups[static_cast<std::size_t>(group)];
        row.parent = view_.viewRowOfGroup(group);
        row.lastOfSiblings = position == parent.firstRecord + parent.recordCount - 1;
    } else {
        row.lastOfSiblings = position == static_cast<int>(view_.filteredRecords().size()) - 1;
    }
    return row;
}

CellText EngineExportGrid::cell(int viewRow, int column) const {
    return cells_.cell(view_.row(viewRow).record, sourceColumn(column));
}

Value EngineExportGrid::value(int viewRow, int column) const {
    const CellText text = cell(viewRow, column);
    return text.isNull ? Value::null() : Value(utf16(text));
}

std::u16string EngineExportGrid::displayText(int viewRow, int column) const {
    return utf16(cell(viewRow, column));
}

std::u16string EngineExportGrid::groupText(int viewRow) const {
    const int group = view_.row(viewRow).group;
    const int level = view_.groups().at(static_cast<std::size_t>(group)).level;
    const int column = view_.grouping().at(static_cast<std::size_t>(level));
    const QString caption =
        QString::fromStdU16String(columns_.at(static_cast<std::size_t>(column)).caption);
    return view_.groupText(group, caption).toStdU16String();
}

const GridCellLook& EngineExportGrid::defaultLook() const {
    return looks_.defaultLook();
}

const GridCellLook& EngineExportGrid::contentLook(int viewRow, int) const {
    return looks_.content(viewRow);
}

const GridCellLook& EngineExportGrid::groupLook(int) const {
    return looks_.group();
}

DesignedExportGrid::DesignedExportGrid(const GridViewEngine& view, ExpandAll expandAll,
                                       const RecordSource& cells, std::vector<Column> columns,
                                       GridLooks looks, GridDesign design)
    : EngineExportGrid(view, std::move(expandAll), cells, std::move(columns), shownColumns(view),
                       std::move(looks)),
      design_(design) {}

PixelRect DesignedExportGrid::headerBounds(int column) const {
    int left = static_cast<int>(view().grouping().size()) * levelIndent();
    for (int before = 0; before < column; ++before)
        left += design_.columnWidth(sourceColumn(before));
    return PixelRect{left, 0, left + design_.columnWidth(sourceColumn(column)), design_.rowHeight};
}

int DesignedExportGrid::dataRowHeight() const {
    return design_.rowHeight;
}

int DesignedExportGrid::groupRowHeight() const {
    return design_.rowHeight;
}

int DesignedExportGrid::levelIndent() const {
    return design_.levelIndent;
}

} // namespace wtarvel
