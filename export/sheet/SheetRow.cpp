#include "export/sheet/SheetRow.h"

#include <algorithm>

namespace wtarvel {

namespace {

auto lowerBound(auto& cells, int column) {
    return std::lower_bound(cells.begin(), cells.end(), column,
                            [](const Cell& cell, int c) { return cell.column() < c; });
}

} // namespace

const Cell* SheetRow::findCell(int column) const {
    const auto it = lowerBound(cells_, column);
    return it == cells_.end() || it->column() != column ? nullptr : &*it;
}

Cell* SheetRow::findCell(int column) {
    const auto it = lowerBound(cells_, column);
    return it == cells_.end() || it->column() != column ? nullptr : &*it;
}

Cell& SheetRow::cell(int column, const PoolRef<CellStyle>& style, std::size_t capacityHint) {
    // Cells mostly come left to right.
    if (cells_.empty() || cells_.back().column() < column) {
        if (cells_.empty() && capacityHint > 0)
            cells_.reserve(capacityHint);
        return cells_.emplace_back(column, style);
    }
    const auto it = lowerBound(cells_, column);
    if (it != cells_.end() && it->column() == column)
        return *it;
    return *cells_.emplace(it, column, style);
}

} // namespace wtarvel
