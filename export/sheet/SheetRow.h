#pragma once

#include "export/sheet/Cell.h"
#include "export/sheet/SheetItem.h"

#include <cstdint>
#include <span>

namespace wtarvel {

class CellArena;

// A row with its cells, kept by column index in ascending order. Cells are
// created through Sheet::cell(); creating one may move the row's other
// cells, so a reference to a cell lasts until the next cell of its row is
// created.
class SheetRow : public SheetItem {
  public:
    SheetRow(int index, int size, PoolRef<CellStyle> style)
        : SheetItem(index, size, std::move(style)) {}
    SheetRow(SheetRow&& other) noexcept;
    SheetRow& operator=(SheetRow&& other) noexcept;
    ~SheetRow();

    // In ascending column order.
    std::span<const Cell> cells() const { return {cells_, count_}; }
    const Cell* findCell(int column) const;
    Cell* findCell(int column);

  private:
    friend class Sheet;
    // The cell of the column, created in the default style when missing. A
    // row's first room is for `capacityHint` cells (when not 0), taken from
    // the arena.
    Cell& cell(int column, const PoolRef<CellStyle>& style, CellArena& arena,
               std::size_t capacityHint);
    void grow(CellArena& arena, std::size_t capacityHint);
    void release() noexcept;

    // The cells live in a block of the sheet's arena or in one of their own.
    Cell* cells_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
    bool ownBlock_ = false;
};

} // namespace wtarvel
