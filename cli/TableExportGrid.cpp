#include "cli/TableExportGrid.h"

#include "cli/TableSource.h"
#include "labels/ArticleGridDesign.h"

namespace wtarvel::cli {

TableExportGrid::TableExportGrid(TableSource& table, GridExportLooks looks)
    : m_table(table), m_looks(std::move(looks)), m_columnCount(table.columnCount()),
      m_rowCount(table.rowCount()) {
    m_columnLeft.reserve(static_cast<std::size_t>(m_columnCount) + 1);
    int x = 0;
    for (int column = 0; column < m_columnCount; ++column) {
        m_columnLeft.push_back(x);
        x += articleGridDesign::columnWidth(column);
    }
    m_columnLeft.push_back(x);
}

PixelRect TableExportGrid::headerBounds(int column) const {
    const auto at = static_cast<std::size_t>(column);
    return PixelRect{m_columnLeft[at], 0, m_columnLeft[at + 1], articleGridDesign::rowHeight};
}

std::u16string TableExportGrid::caption(int column) const {
    return m_table.caption(column);
}

GridRow TableExportGrid::row(int viewRow) const {
    GridRow row;
    row.lastOfSiblings = viewRow == m_rowCount - 1;
    return row;
}

const std::optional<std::u16string_view>& TableExportGrid::cell(int viewRow, int column) const {
    if (viewRow != m_readRow) {
        m_table.readRow(viewRow, m_values);
        m_readRow = viewRow;
    }
    return m_values[static_cast<std::size_t>(column)];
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
