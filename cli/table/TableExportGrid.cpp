#include "cli/table/TableExportGrid.h"

#include "cli/table/TableSource.h"
#include "labels/ArticleGridDesign.h"

namespace wtarvel::cli {

TableExportGrid::TableExportGrid(TableSource& table, GridExportLooks looks)
    : table_(table), looks_(std::move(looks)), columnCount_(table.columnCount()),
      rowCount_(table.rowCount()) {
    columnLeft_.reserve(static_cast<std::size_t>(columnCount_) + 1);
    int x = 0;
    for (int column = 0; column < columnCount_; ++column) {
        columnLeft_.push_back(x);
        x += articleGridDesign::columnWidth(column);
    }
    columnLeft_.push_back(x);
}

PixelRect TableExportGrid::headerBounds(int column) const {
    const auto at = static_cast<std::size_t>(column);
    return PixelRect{columnLeft_[at], 0, columnLeft_[at + 1], articleGridDesign::rowHeight};
}

std::u16string TableExportGrid::caption(int column) const {
    return table_.caption(column);
}

GridRow TableExportGrid::row(int viewRow) const {
    GridRow row;
    row.lastOfSiblings = viewRow == rowCount_ - 1;
    return row;
}

const std::optional<std::u16string_view>& TableExportGrid::cell(int viewRow, int column) const {
    if (viewRow != readRow_) {
        table_.readRow(viewRow, values_);
        readRow_ = viewRow;
    }
    return values_[static_cast<std::size_t>(column)];
}

Value TableExportGrid::value(int viewRow, int column) const {
    const std::optional<std::u16string_view>& text = cell(viewRow, column);
    return text ? Value(std::u16string(*text)) : Value::null();
}

std::u16string TableExportGrid::displayText(int viewRow, int column) const {
    const std::optional<std::u16string_view>& text = cell(viewRow, column);
    return text ? std::u16string(*text) : std::u16string();
}

int TableExportGrid::dataRowHeight() const {
    return articleGridDesign::rowHeight;
}

int TableExportGrid::groupRowHeight() const {
    return articleGridDesign::rowHeight;
}

int TableExportGrid::levelIndent() const {
    return articleGridDesign::levelIndent;
}

} // namespace wtarvel::cli
