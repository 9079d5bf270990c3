#pragma once

#include "export/sheet/Cell.h"
#include "export/sheet/SheetItem.h"

#include <vector>

namespace wtarvel {

// A row with its cells, kept by column index in ascending order. Cells are
// created through Sheet::cell(); creating one may move the row's other
// cells, so a reference to a cell lasts until the next cell of its row is
// created.
class SheetRow : public SheetItem {
  public:
    SheetRow(int index, int size, PoolRef<CellStyle> style)
        : SheetItem(index, size, std::move(style)) {}

    // In ascending column order.
    const std::vector<Cell>& cells() const { return cells_; }
    const Cell* findCell(int column) const;
    Cell* findCell(int column);

  private:
    friend class Sheet;
    // The cell of the column, created in the default style when missing.
    Cell& cell(int column, const PoolRef<CellStyle>& style, std::size_t capacityHint);

    std::vector<Cell> cells_;
};

} // namespace wtarvel
