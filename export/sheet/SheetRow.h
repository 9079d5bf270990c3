#pragma once

#include "export/sheet/Cell.h"
#include "export/sheet/SheetItem.h"

#include <map>

namespace wtarvel {

// A row with its cells, kept by column index in ascending order. Cells are
// created through Sheet::cell().
class SheetRow : public SheetItem {
  public:
    SheetRow(int index, int size, PoolRef<CellStyle> style)
        : SheetItem(index, size, std::move(style)) {}

    const std::map<int, Cell>& cells() const { return cells_; }
    const Cell* findCell(int column) const;
    Cell* findCell(int column);

  private:
    friend class Sheet;
    std::map<int, Cell> cells_;
};

} // namespace wtarvel
