/*
 * Keeps a row's cells in one contiguous block sorted by column, so a lookup is a binary search.
 * cell() finds or inserts a cell and calls grow() when the block is full; grow() moves the cells
 * to a larger block and drops the old one through release(), as the destructor and move assignment
 * do. ownBlock_ tells whether release() also frees the memory or leaves it to the arena.
 */
#include "export/sheet/SheetRow.h"

#include "export/sheet/CellArena.h"

#include <algorithm>
#include <new>
#include <utility>

namespace wtarvel {

namespace {

template <class C> C* lowerBound(C* begin, C* end, int column) {
    return std::lower_bound(begin, end, column,
                            [](const Cell& cell, int c) { return cell.column() < c; });
}

} // namespace

// The source is left empty and without a block, so its destructor frees nothing this row now
// holds.
SheetRow::SheetRow(SheetRow&& other) noexcept
    : SheetItem(std::move(other)), cells_(std::exchange(other.cells_, nullptr)),
      count_(std::exchange(other.count_, 0)), capacity_(std::exchange(other.capacity_, 0)),
      ownBlock_(std::exchange(other.ownBlock_, false)) {}

SheetRow& SheetRow::operator=(SheetRow&& other) noexcept {
    if (this != &other) {
        release();
        SheetItem::operator=(std::move(other));
        cells_ = std::exchange(other.cells_, nullptr);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        ownBlock_ = std::exchange(other.ownBlock_, false);
    }
    return *this;
}

SheetRow::~SheetRow() {
    release();
}

void SheetRow::release() noexcept {
    std::destroy_n(cells_, count_);
    if (ownBlock_)
        ::operator delete(static_cast<void*>(cells_));
    cells_ = nullptr;
    count_ = capacity_ = 0;
    ownBlock_ = false;
}

const Cell* SheetRow::findCell(int column) const {
    const Cell* it = lowerBound(cells_, cells_ + count_, column);
    return it == cells_ + count_ || it->column() != column ? nullptr : it;
}

Cell* SheetRow::findCell(int column) {
    Cell* it = lowerBound(cells_, cells_ + count_, column);
    return it == cells_ + count_ || it->column() != column ? nullptr : it;
}

void SheetRow::grow(CellArena& arena, std::size_t capacityHint) {
    // With a hint of 10 the capacities run 10, 20, 40; without one 4, 8, 16.
    const std::size_t capacity = capacity_ == 0 && capacityHint > 0
                                     ? capacityHint
                                     : std::max<std::size_t>(4, std::size_t{capacity_} * 2);
    // Only a row's first room comes from the arena: rows grow rarely, and a
    // block given up there would stay unused.
    Cell* block = capacity_ == 0 ? arena.allocate(capacity) : nullptr;
    // A null from the arena also leads to a block of the row's own.
    const bool ownBlock = block == nullptr;
    if (ownBlock)
        block = static_cast<Cell*>(::operator new(capacity * sizeof(Cell)));
    std::uninitialized_move_n(cells_, count_, block);
    // Saved first because release() zeroes it after destroying the moved-from cells.
    const std::uint32_t count = count_;
    release();
    cells_ = block;
    count_ = count;
    capacity_ = static_cast<std::uint32_t>(capacity);
    ownBlock_ = ownBlock;
}

Cell& SheetRow::cell(int column, const PoolRef<CellStyle>& style, CellArena& arena,
                     std::size_t capacityHint) {
    // A row filled from column 0 on holds each cell at its column's place.
    if (column >= 0 && static_cast<std::uint32_t>(column) < count_ &&
        cells_[column].column() == column)
        return cells_[column];
    Cell* end = cells_ + count_;
    // Cells mostly come left to right.
    Cell* at =
        count_ == 0 || cells_[count_ - 1].column() < column ? end : lowerBound(cells_, end, column);
    if (at != end && at->column() == column)
        return *at;
    // An index outlasts grow(), which replaces the block that `at` points into.
    const std::size_t position = static_cast<std::size_t>(at - cells_);
    if (count_ == capacity_)
        grow(arena, capacityHint);
    end = cells_ + count_;
    if (position == count_) {
        new (end) Cell(column, style);
    } else {
        // The slot at end is raw memory, so the last cell is constructed there and the others are
        // assigned. Inserting column 1 into 0, 3, 7 puts 7 in slot 3, 3 in slot 2 and 1 in slot 1.
        new (end) Cell(std::move(end[-1]));
        std::move_backward(cells_ + position, end - 1, end);
        cells_[position] = Cell(column, style);
    }
    ++count_;
    return cells_[position];
}

} // namespace wtarvel
